#include "DvdInput.h"

#include <cstdarg>
#include <cstring>
#include <dvdnav/dvdnav.h>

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
    std::unique_ptr<DvdInput> d(new DvdInput());
    if (dvdnav_open2(&d->nav_, nullptr, &kLogger, device.c_str()) != DVDNAV_STATUS_OK) {
        d->nav_ = nullptr;
        error = VEXOM_ERROR_DVD_BUILDER;
        return nullptr;
    }
    dvdnav_set_readahead_flag(d->nav_, 1);
    dvdnav_set_PGC_positioning_flag(d->nav_, 1);
    dvdnav_menu_language_select(d->nav_, const_cast<char*>("en"));
    dvdnav_audio_language_select(d->nav_, const_cast<char*>("en"));
    dvdnav_spu_language_select(d->nav_, const_cast<char*>("en"));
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
        av_freep(&io_->buffer);
        avio_context_free(&io_);
    }
    if (nav_)
        dvdnav_close(nav_);
}

int DvdInput::readPacket(void* opaque, uint8_t* buf, int size) {
    return static_cast<DvdInput*>(opaque)->read(buf, size);
}

int DvdInput::read(uint8_t* buf, int size) {
    alignas(16) uint8_t block[kBlock];
    for (int spins = 0; spins < 100000; ++spins) {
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
            const int n = std::min({len, size, kBlock});
            if (n <= 0)
                continue;
            std::memcpy(buf, block, static_cast<size_t>(n));
            return n;
        }
        case DVDNAV_STILL_FRAME:
            dvdnav_still_skip(nav_);
            break;
        case DVDNAV_WAIT:
            dvdnav_wait_skip(nav_);
            break;
        case DVDNAV_HOP_CHANNEL:
        case DVDNAV_VTS_CHANGE:
            jumped_ = true;
            noteLocation();
            break;
        case DVDNAV_CELL_CHANGE:
            noteLocation();
            break;
        case DVDNAV_STOP:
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

bool DvdInput::takeJump(double& landing) {
    if (!jumped_)
        return false;
    jumped_ = false;
    landing = domain_.load() == VEXOM_DVD_DOMAIN_TITLE
                  ? static_cast<double>(std::max<int64_t>(0, dvdnav_get_current_time(nav_))) /
                        90000.0
                  : 0.0;
    return true;
}

bool DvdInput::timeSearch(double seconds) {
    if (dvdnav_time_search(nav_, static_cast<uint64_t>(std::max(0.0, seconds) * 90000.0)) !=
        DVDNAV_STATUS_OK)
        return false;
    stopped_ = false;
    jumped_ = true;
    noteLocation();
    return true;
}

bool DvdInput::carryOut(int option) {
    dvdnav_status_t s = DVDNAV_STATUS_ERR;
    switch (option) {
    case VEXOM_DVD_TITLEMENU:
        s = dvdnav_menu_call(nav_, DVD_MENU_Title);
        break;
    case VEXOM_DVD_ROOTMENU:
        s = dvdnav_menu_call(nav_, DVD_MENU_Root);
        break;
    case VEXOM_DVD_NEXTCHAPTER:
        s = dvdnav_next_pg_search(nav_);
        break;
    case VEXOM_DVD_PREVCHAPTER:
        s = dvdnav_prev_pg_search(nav_);
        break;
    default:
        return false;
    }
    if (s != DVDNAV_STATUS_OK)
        return false;
    stopped_ = false;
    jumped_ = true;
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

bool DvdInput::command(int option, std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> lock(m_);
    // One command at a time: a second caller waits for the first to be carried out.
    if (!done_.wait_for(lock, timeout, [&] { return pending_ == 0; }))
        return false;
    pending_ = option;
    const uint64_t ticket = ++issued_;
    auto wake = wake_;
    lock.unlock();
    if (wake)
        wake();
    lock.lock();
    if (!done_.wait_for(lock, timeout, [&] { return finished_ >= ticket; })) {
        if (issued_ == ticket && pending_ == option)
            pending_ = 0; // never picked up: withdrawn
        return false;
    }
    return result_;
}

bool DvdInput::runCommands() {
    int option = 0;
    {
        std::lock_guard<std::mutex> lock(m_);
        option = pending_;
    }
    if (!option)
        return false;
    const bool ok = carryOut(option);
    std::lock_guard<std::mutex> lock(m_);
    pending_ = 0;
    result_ = ok;
    finished_ = issued_;
    done_.notify_all();
    return true;
}

} // namespace orvel::vexom
