/*
 * Lets FFmpeg read a DVD as a plain byte stream through a read-only AVIOContext whose callback
 * pulls libdvdnav blocks, copies out the data blocks and handles navigation events itself. Each
 * change of disc location is recorded against the count of bytes delivered so far. Other threads
 * hand commands over under m_: command queues one option and waits, and runCommands, on the
 * reading thread, carries it out through carryOut and signals the result. A jump sets jumped_ and
 * jumpLanding_, which the reader collects once through takeJump. The location fields are atomics
 * so any thread can read them, while marks_ and the jump state belong to the reading thread.
 */
#include "DvdInput.h"

#include <cstdarg>
#include <cstring>
#include <dvdnav/dvdnav.h>
#include <sys/stat.h>

extern "C" {
#include <libavutil/mem.h>
}

namespace orvel::vexom {

namespace {

constexpr int kBlock = DVD_VIDEO_LB_LEN; // 2048 bytes

void quiet(void*, dvdnav_logger_level_t, const char*, va_list) {} // a library does not print
const dvdnav_logger_cb kLogger = {quiet};

} // namespace

std::unique_ptr<DvdInput> DvdInput::open(const std::string& device, int& error) {
    // A path that does not exist is refused here: libdvdread would print about it.
    struct stat st {};
    // An empty or missing path fails with the same error code as a failed libdvdnav open.
    if (device.empty() || ::stat(device.c_str(), &st) != 0) {
        error = VEXOM_ERROR_DVD_BUILDER;
        return nullptr;
    }
    std::unique_ptr<DvdInput> d(new DvdInput());
    if (dvdnav_open2(&d->nav_, nullptr, &kLogger, device.c_str()) != DVDNAV_STATUS_OK) {
        // Cleared so the destructor never closes a handle whose open failed.
        d->nav_ = nullptr;
        error = VEXOM_ERROR_DVD_BUILDER;
        return nullptr;
    }
    dvdnav_set_readahead_flag(d->nav_, 1);
    dvdnav_set_PGC_positioning_flag(d->nav_, 1);
    dvdnav_menu_language_select(d->nav_, const_cast<char*>("en"));
    dvdnav_audio_language_select(d->nav_, const_cast<char*>("en"));
    dvdnav_spu_language_select(d->nav_, const_cast<char*>("en"));
    // The buffer holds 16 blocks; a write flag of 0 and no seek callback give FFmpeg a
    // non-seekable, read-only stream. If the context cannot be made, the buffer is freed here
    // because no context has taken it over.
    auto* buffer = static_cast<unsigned char*>(av_malloc(kBlock * 16));
    d->io_ = buffer ? avio_alloc_context(buffer, kBlock * 16, 0, d.get(), &DvdInput::readPacket,
                                         nullptr, nullptr)
                    : nullptr;
    if (!d->io_) {
        av_free(buffer);
        error = VEXOM_ERROR_DVD_BUILDER;
        return nullptr;
    }
    return d;
}

DvdInput::~DvdInput() {
    if (io_) {
        // The buffer is freed through the context, because FFmpeg may have replaced the one first
        // allocated.
        av_freep(&io_->buffer);
        avio_context_free(&io_);
    }
    if (nav_)
        dvdnav_close(nav_);
}

// opaque is the DvdInput passed to avio_alloc_context.
int DvdInput::readPacket(void* opaque, uint8_t* buf, int size) {
    return static_cast<DvdInput*>(opaque)->read(buf, size);
}

int DvdInput::read(uint8_t* buf, int size) {
    alignas(16) uint8_t block[kBlock];
    // The loop is bounded, so a disc that only sends events ends in an I/O error rather than an
    // endless loop.
    for (int spins = 0; spins < 100000; ++spins) {
        // The abort flag is checked on every turn, and AVERROR_EXIT makes FFmpeg give up; once
        // stopped, reads return EOF until a jump clears stopped_.
        if (aborted_.load())
            return AVERROR_EXIT;
        if (stopped_)
            return AVERROR_EOF;
        int32_t event = 0, len = 0;
        if (dvdnav_get_next_block(nav_, block, &event, &len) != DVDNAV_STATUS_OK)
            return AVERROR(EIO);
        switch (event) {
        case DVDNAV_BLOCK_OK:
        case DVDNAV_NAV_PACKET: {
            // At most one block per call, capped by FFmpeg's size: with size 32768 and len 2048 it
            // returns 2048. Empty blocks are skipped, and delivered_ counts bytes so marks line up
            // with stream positions.
            const int n = std::min({len, size, kBlock});
            if (n <= 0)
                continue;
            std::memcpy(buf, block, static_cast<size_t>(n));
            delivered_ += n;
            return n;
        }
        case DVDNAV_STILL_FRAME:
            // Stills and waits are skipped at once, since no menu button can be pressed.
            dvdnav_still_skip(nav_);
            break;
        case DVDNAV_WAIT:
            dvdnav_wait_skip(nav_);
            break;
        case DVDNAV_HOP_CHANNEL:
        case DVDNAV_VTS_CHANGE:
            // The disc moving on by itself (a title's end, a menu's loop): the stream goes on,
            // with time stamps that start over, which the demultiplexer rebases.
            noteLocation();
            break;
        case DVDNAV_CELL_CHANGE:
            noteLocation();
            break;
        case DVDNAV_STOP:
            // Set before noteLocation so the location is reported as the OTHER domain.
            stopped_ = true;
            noteLocation();
            return AVERROR_EOF;
        default:
            break;
        }
    }
    return AVERROR(EIO); // a disc that only ever sends events
}

void DvdInput::noteLocation() {
    int domain = VEXOM_DVD_DOMAIN_OTHER;
    int32_t title = 0, part = 0;
    // Title and part are asked for only in the title domain; if the query fails, both become 0.
    if (dvdnav_is_domain_vts(nav_)) {
        domain = VEXOM_DVD_DOMAIN_TITLE;
        if (dvdnav_current_title_info(nav_, &title, &part) != DVDNAV_STATUS_OK)
            title = part = 0;
    } else if (dvdnav_is_domain_vmgm(nav_)) {
        domain = VEXOM_DVD_DOMAIN_TITLEMENU;
    } else if (dvdnav_is_domain_vtsm(nav_)) {
        domain = VEXOM_DVD_DOMAIN_MENU;
    }
    if (stopped_)
        domain = VEXOM_DVD_DOMAIN_OTHER;
    domain_.store(domain);
    title_.store(domain == VEXOM_DVD_DOMAIN_TITLE ? title : 0);
    chapter_.store(domain == VEXOM_DVD_DOMAIN_TITLE ? part : 0);
    const VEXOM_DVDLOCATION now = location();
    // A mark is added only when the location changes. If no bytes were delivered since the last
    // mark, that mark is overwritten instead, so two marks never share a position. Past 256 marks
    // the oldest is dropped.
    if (marks_.empty() || !sameLocation(marks_.back().location, now)) {
        if (!marks_.empty() && marks_.back().position == delivered_)
            marks_.back().location = now;
        else
            marks_.push_back(Mark{delivered_, now});
        if (marks_.size() > 256)
            marks_.pop_front();
    }
    // The length is read again only when the title changes; the duration is in 90 kHz ticks, so
    // 5400000 ticks gives 60 s.
    if (domain == VEXOM_DVD_DOMAIN_TITLE && title != lengthTitle_) {
        lengthTitle_ = title;
        uint64_t* times = nullptr;
        uint64_t duration = 0;
        if (dvdnav_describe_title_chapters(nav_, title, &times, &duration) > 0)
            titleLength_.store(static_cast<double>(duration) / 90000.0);
        free(times);
    }
}

VEXOM_DVDLOCATION DvdInput::location() const {
    return VEXOM_DVDLOCATION{domain_.load(), title_.load(), chapter_.load()};
}

bool DvdInput::sameLocation(const VEXOM_DVDLOCATION& a, const VEXOM_DVDLOCATION& b) {
    return a.domain == b.domain && a.title == b.title && a.chapter == b.chapter;
}

VEXOM_DVDLOCATION DvdInput::locationAt(int64_t position) const {
    // Returns the last mark at or before position; with marks at 0 and 4096, position 5000 gives
    // the second. Positions before every mark get the first mark, and with no marks the current
    // location is returned.
    VEXOM_DVDLOCATION found = marks_.empty() ? location() : marks_.front().location;
    for (const Mark& m : marks_) {
        if (m.position > position)
            break;
        found = m.location;
    }
    return found;
}

bool DvdInput::takeJump(double& landing) {
    if (!jumped_)
        return false;
    jumped_ = false;
    // A jump that ended outside a title reports 0, since menu times are not title times.
    landing = domain_.load() == VEXOM_DVD_DOMAIN_TITLE ? jumpLanding_ : 0.0;
    return true;
}

double DvdInput::chapterStart(int title, int chapter) {
    // Chapters up to 1 start at 0 without asking the disc.
    if (chapter <= 1)
        return 0;
    uint64_t* times = nullptr;
    uint64_t duration = 0;
    const uint32_t n = dvdnav_describe_title_chapters(nav_, title, &times, &duration);
    // times[i] is where chapter i + 1 ends, in 90 kHz ticks.
    const double start = times && static_cast<uint32_t>(chapter - 2) < n
                             ? static_cast<double>(times[chapter - 2]) / 90000.0
                             : 0.0;
    free(times);
    return start;
}

bool DvdInput::timeSearch(double seconds) {
    // Negative times are clamped to 0 and converted to ticks, so 2.5 s becomes 225000.
    if (dvdnav_time_search(nav_, static_cast<uint64_t>(std::max(0.0, seconds) * 90000.0)) !=
        DVDNAV_STATUS_OK)
        return false;
    stopped_ = false;
    jumped_ = true;
    jumpLanding_ = seconds;
    noteLocation();
    return true;
}

bool DvdInput::carryOut(int option, const VEXOM_DVDLOCATION& playing) {
    dvdnav_status_t s = DVDNAV_STATUS_ERR;
    int32_t parts = 0;
    // Chapter moves need the disc to report a part count for the title being heard; otherwise they
    // fail.
    const bool inTitle =
        playing.domain == VEXOM_DVD_DOMAIN_TITLE && playing.title > 0 &&
        dvdnav_get_number_of_parts(nav_, playing.title, &parts) == DVDNAV_STATUS_OK;
    switch (option) {
    case VEXOM_DVD_TITLEMENU:
        s = dvdnav_menu_call(nav_, DVD_MENU_Title);
        break;
    case VEXOM_DVD_ROOTMENU:
        s = dvdnav_menu_call(nav_, DVD_MENU_Root);
        break;
    case VEXOM_DVD_NEXTCHAPTER:
        // From the chapter heard now, not from where the reader has got to.
        if (inTitle && playing.chapter < parts)
            s = dvdnav_part_play(nav_, playing.title, playing.chapter + 1);
        break;
    case VEXOM_DVD_PREVCHAPTER:
        if (inTitle && playing.chapter > 1)
            s = dvdnav_part_play(nav_, playing.title, playing.chapter - 1);
        break;
    default:
        return false;
    }
    if (s != DVDNAV_STATUS_OK)
        return false;
    // A successful command clears stopped_ so reading goes on, and records a jump landing at the
    // chapter's start, or 0 for menus.
    stopped_ = false;
    jumped_ = true;
    jumpLanding_ = 0;
    if (option == VEXOM_DVD_NEXTCHAPTER)
        jumpLanding_ = chapterStart(playing.title, playing.chapter + 1);
    else if (option == VEXOM_DVD_PREVCHAPTER)
        jumpLanding_ = chapterStart(playing.title, playing.chapter - 1);
    noteLocation();
    return true;
}

void DvdInput::setWake(std::function<void()> wake) {
    std::lock_guard<std::mutex> lock(m_);
    wake_ = std::move(wake);
}

bool DvdInput::hasCommand() const {
    std::lock_guard<std::mutex> lock(m_);
    return pending_ != 0;
}

bool DvdInput::command(int option, const VEXOM_DVDLOCATION& playing,
                       std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> lock(m_);
    // One command at a time: a second caller waits for the first to be carried out.
    if (!done_.wait_for(lock, timeout, [&] { return pending_ == 0; }))
        return false;
    pending_ = option;
    pendingFrom_ = playing;
    // The ticket identifies this command; finished_ reaching it means it was carried out.
    const uint64_t ticket = ++issued_;
    // wake is copied and called without holding the lock, so it may take m_ itself, for example
    // through hasCommand.
    auto wake = wake_;
    lock.unlock();
    if (wake)
        wake();
    lock.lock();
    if (!done_.wait_for(lock, timeout, [&] { return finished_ >= ticket; })) {
        // On timeout the command is withdrawn only while it is still the pending one; if the
        // reader has already taken it, it can still run even though false is returned.
        if (issued_ == ticket && pending_ == option)
            pending_ = 0; // never picked up: withdrawn
        return false;
    }
    return result_;
}

bool DvdInput::runCommands() {
    int option = 0;
    VEXOM_DVDLOCATION from{};
    {
        std::lock_guard<std::mutex> lock(m_);
        // The option is copied under the lock and carried out without it, so callers of command
        // are not blocked while libdvdnav works.
        option = pending_;
        from = pendingFrom_;
    }
    if (!option)
        return false;
    const bool ok = carryOut(option, from);
    std::lock_guard<std::mutex> lock(m_);
    pending_ = 0;
    result_ = ok;
    // With one command at a time, issued_ is this command's ticket; notify_all wakes both waiting
    // for the result and waiting for a free slot.
    finished_ = issued_;
    done_.notify_all();
    return true;
}

} // namespace orvel::vexom
