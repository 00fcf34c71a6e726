/*
 * Opens a file, URL or DVD through libavformat, picks one video and one audio stream, and runs a
 * demultiplexing thread that fills the two PacketQueues. Opening runs openInput and then
 * chooseStreams. start() launches run(), which serves seeks posted by seek(), DVD commands and DVD
 * jumps, and sleeps on cv_ while the queues are full or input has ended. Packets are queued under
 * the current serial; a seek or jump flushes the queues to a new serial and reports the landing
 * time. Reads are bounded by deadline_, which the interrupt callback checks. DVD packets are
 * rebased onto one timeline and tagged with the disc's location.
 */
#include "MediaSource.h"

#include "Settings.h"

extern "C" {
#include <libavcodec/avcodec.h>
}

#include <chrono>
#include <cmath>
#include <vector>

namespace orvel::vexom {

namespace {

// Reading pauses once both queues together hold more than 16 << 20 = 16,777,216 bytes.
constexpr size_t kMaxQueuedBytes = 16u << 20;
// Otherwise, each wanted queue must hold more than this many packets, and more than one second of
// media unless its duration is 0, before reading pauses.
constexpr size_t kMinPackets = 25;

int64_t nowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// Each side may be at most kMaxPictureSide and the area at most kMaxPicturePixels. For example,
// 16384x4096 is 67,108,864 pixels, exactly 8192x8192, so it passes; 16384x8192 is refused.
bool pictureSizeAccepted(const AVCodecParameters* p) {
    if (p->width <= 0 || p->height <= 0)
        return true; // known only once decoding starts; the decoder checks it then
    return p->width <= kMaxPictureSide && p->height <= kMaxPictureSide &&
           static_cast<int64_t>(p->width) * p->height <= kMaxPicturePixels;
}

// A stream counts only when its codec is known and a decoder for it is available.
bool decodable(const AVCodecParameters* p) {
    return p->codec_id != AV_CODEC_ID_NONE && avcodec_find_decoder(p->codec_id) != nullptr;
}

} // namespace

// stop() joins the thread before the format context is closed, because the thread reads from it.
MediaSource::~MediaSource() {
    stop();
    if (fmt_) {
        // A DVD's input belongs to DvdInput, not to the format context.
        if (dvd_)
            fmt_->pb = nullptr;
        avformat_close_input(&fmt_);
    }
}

// Interrupt callback for libavformat. A non-zero result aborts the blocking call, either after
// stop() or once an armed deadline has passed.
int MediaSource::interrupted(void* opaque) {
    auto* s = static_cast<MediaSource*>(opaque);
    if (s->abort_.load())
        return 1;
    const int64_t d = s->deadline_.load();
    return d != 0 && nowNs() > d ? 1 : 0;
}

// The deadline is timeoutMs_ from now in nanoseconds: 5000 ms gives now + 5,000,000,000. With no
// timeout it is 0, which interrupted treats as no bound.
void MediaSource::armDeadline() {
    deadline_.store(timeoutMs_ ? nowNs() + static_cast<int64_t>(timeoutMs_) * 1000000 : 0);
}

bool MediaSource::openInput(const std::string& url, const AVInputFormat* forced,
                            AVDictionary** options, int& error) {
    fmt_ = avformat_alloc_context();
    if (!fmt_) {
        error = VEXOM_ERROR_OPEN;
        return false;
    }
    // Installed before opening, so probing and the first reads can already be interrupted.
    fmt_->interrupt_callback = {&MediaSource::interrupted, this};
    if (dvd_) {
        // DVD data comes from DvdInput's I/O context rather than the URL. The custom-IO flag marks
        // pb as supplied by the caller.
        fmt_->pb = dvd_->io();
        fmt_->flags |= AVFMT_FLAG_CUSTOM_IO;
        // Probe the start of the disc only: what is probed is read ahead of playing.
        fmt_->probesize = 256 * 1024;
        // max_analyze_duration is in AV_TIME_BASE units, so this is one second.
        fmt_->max_analyze_duration = AV_TIME_BASE;
    }
    armDeadline();
    if (avformat_open_input(&fmt_, url.c_str(), forced, options) < 0) {
        fmt_ = nullptr; // freed by FFmpeg
        error = VEXOM_ERROR_OPEN;
        return false;
    }
    // Probing reads more than the header; give it a longer, still bounded, time.
    deadline_.store(timeoutMs_ ? nowNs() + 2 * static_cast<int64_t>(timeoutMs_) * 1000000 : 0);
    const int r = avformat_find_stream_info(fmt_, nullptr);
    // Cleared so that later calls run unbounded until readOne arms a new deadline.
    deadline_.store(0);
    if (r < 0) {
        error = VEXOM_ERROR_OPEN;
        return false;
    }
    return true;
}

// Takes the first decodable, size-accepted video stream, skipping attached cover pictures, unless
// a later one is marked default. For example, with plain video at 0 and default video at 2, stream
// 0 is taken first, then 2 replaces it and ends the loop.
bool MediaSource::chooseStreams(bool decodePicture, int& error) {
    int picture = -1;
    for (unsigned i = 0; i < fmt_->nb_streams; ++i) {
        const AVStream* st = fmt_->streams[i];
        if (st->codecpar->codec_type != AVMEDIA_TYPE_VIDEO ||
            (st->disposition & AV_DISPOSITION_ATTACHED_PIC))
            continue;
        if (!decodable(st->codecpar) || !pictureSizeAccepted(st->codecpar))
            continue;
        if (picture < 0 || (st->disposition & AV_DISPOSITION_DEFAULT))
            picture = static_cast<int>(i);
        if (st->disposition & AV_DISPOSITION_DEFAULT)
            break;
    }
    // Asks for audio related to the chosen picture stream. The result is dropped when it is
    // undecodable or lacks a sample rate or channels.
    int sound = av_find_best_stream(fmt_, AVMEDIA_TYPE_AUDIO, -1, picture, nullptr, 0);
    if (sound >= 0) {
        const AVCodecParameters* p = fmt_->streams[sound]->codecpar;
        if (!decodable(p) || p->sample_rate <= 0 || p->ch_layout.nb_channels <= 0)
            sound = -1;
    }
    // pictureInfo_ keeps the picture stream for its size and rate even when decodePicture is false
    // and video_ is -1.
    pictureInfo_ = picture;
    video_ = decodePicture ? picture : -1;
    audio_ = sound;
    // Opening fails only when neither a picture nor a sound stream is usable; either one alone is
    // enough.
    if (picture < 0 && sound < 0) {
        error = VEXOM_ERROR_OPEN;
        return false;
    }
    for (unsigned i = 0; i < fmt_->nb_streams; ++i) {
        if (static_cast<int>(i) != video_ && static_cast<int>(i) != audio_)
            fmt_->streams[i]->discard = AVDISCARD_ALL;
    }
    // start_ makes toSeconds count from the container start: a start_time of 1,400,000 gives 1.4
    // s, so a packet at 1.4 s reads as 0. DVDs keep 0 because their packets are rebased instead.
    if (!dvd_ && fmt_->start_time != AV_NOPTS_VALUE)
        start_ = static_cast<double>(fmt_->start_time) / AV_TIME_BASE;
    return true;
}

// Returns nullptr with error set on failure; the unique_ptr destroys the partly opened source.
std::unique_ptr<MediaSource> MediaSource::openFile(const std::string& path, bool decodePicture,
                                                   int& error) {
    std::unique_ptr<MediaSource> s(new MediaSource());
    if (!s->openInput(path, nullptr, nullptr, error) || !s->chooseStreams(decodePicture, error))
        return nullptr;
    return s;
}

std::unique_ptr<MediaSource> MediaSource::openUrl(const std::string& url, bool decodePicture,
                                                  uint32_t timeoutMs, int& error) {
    std::unique_ptr<MediaSource> s(new MediaSource());
    s->timeoutMs_ = timeoutMs;
    AVDictionary* options = nullptr;
    // The timeout goes in microseconds under both option names, so 3000 ms becomes "3000000".
    if (timeoutMs) {
        const std::string us = std::to_string(static_cast<int64_t>(timeoutMs) * 1000);
        av_dict_set(&options, "rw_timeout", us.c_str(), 0);
        av_dict_set(&options, "timeout", us.c_str(), 0);
    }
    const bool opened = s->openInput(url, nullptr, &options, error);
    av_dict_free(&options);
    if (!opened || !s->chooseStreams(decodePicture, error))
        return nullptr;
    return s;
}

std::unique_ptr<MediaSource> MediaSource::openDvd(std::unique_ptr<DvdInput> dvd, bool decodePicture,
                                                  int& error) {
    std::unique_ptr<MediaSource> s(new MediaSource());
    s->dvd_ = std::move(dvd);
    // Nothing to read from the disc at all: it refuses to play (region, protection, damage).
    if (!s->openInput("dvd", av_find_input_format("mpeg"), nullptr, error)) {
        // openInput only ever sets VEXOM_ERROR_OPEN, so every open failure here is reported as
        // VEXOM_ERROR_DVD_REGION.
        if (s->dvd_->stopped() || error == VEXOM_ERROR_OPEN)
            error = VEXOM_ERROR_DVD_REGION;
        return nullptr;
    }
    if (!s->chooseStreams(decodePicture, error)) {
        error = VEXOM_ERROR_GRAPH;
        return nullptr;
    }
    // The jumps of the first play are behind the probe; its packets are still to be read.
    double landing = 0;
    // The landing of the jump still pending from the first play becomes the time the first rebased
    // packet is mapped to.
    s->dvd_->takeJump(landing);
    s->dvdLanding_ = landing;
    return s;
}

AVStream* MediaSource::videoStream() const {
    return video_ >= 0 ? fmt_->streams[video_] : nullptr;
}

AVStream* MediaSource::audioStream() const {
    // After useAudio(false), the sound stream is hidden here, although audio_ still names it.
    return audio_ >= 0 && useAudio_ ? fmt_->streams[audio_] : nullptr;
}

AVStream* MediaSource::pictureInfo() const {
    return pictureInfo_ >= 0 ? fmt_->streams[pictureInfo_] : nullptr;
}

double MediaSource::duration() const {
    if (dvd_)
        return dvd_->titleLength();
    if (fmt_->duration > 0)
        return static_cast<double>(fmt_->duration) / AV_TIME_BASE;
    return 0;
}

// Gives NAN for a missing stamp. For example, ts 180000 in 1/90000 with start_ 1.0 gives 1.0.
double MediaSource::toSeconds(int64_t ts, AVRational tb) const {
    if (ts == AV_NOPTS_VALUE)
        return NAN;
    return static_cast<double>(ts) * av_q2d(tb) - start_;
}

// A non-DVD source is seekable only with a normally seekable byte stream and a known duration.
bool MediaSource::seekable() const {
    if (dvd_)
        return true;
    if (fmt_->ctx_flags & AVFMTCTX_UNSEEKABLE)
        return false;
    return fmt_->pb && (fmt_->pb->seekable & AVIO_SEEKABLE_NORMAL) && duration() > 0;
}

void MediaSource::start(PacketQueue* video, PacketQueue* audio, Listener* listener) {
    videoQ_ = video_ >= 0 ? video : nullptr;
    audioQ_ = audio_ >= 0 && useAudio_ ? audio : nullptr;
    // With audio turned off, the sound stream is set to discard as well, so the demultiplexer
    // drops its packets.
    if (!audioQ_ && audio_ >= 0)
        fmt_->streams[audio_]->discard = AVDISCARD_ALL;
    listener_ = listener;
    if (dvd_)
        dvd_->setWake([this] { wake(); });
    thread_ = std::thread([this] { run(); });
}

// abort_ and the DVD abort end blocking reads through interrupted, and wake() lifts a cv_ wait.
// The thread is then joined; a second call finds it already joined.
void MediaSource::stop() {
    abort_.store(true);
    if (dvd_)
        dvd_->abort();
    wake();
    if (thread_.joinable())
        thread_.join();
}

void MediaSource::wake() {
    std::lock_guard<std::mutex> lock(m_);
    woken_ = true;
    cv_.notify_all();
}

// Only the latest request counts, because a seek not yet taken by the thread is overwritten.
void MediaSource::seek(double seconds, int serial) {
    std::lock_guard<std::mutex> lock(m_);
    seekPending_ = true;
    seekTarget_ = seconds;
    seekSerial_ = serial;
    cv_.notify_all();
}

// A missing queue counts as enough. For example, 30 video packets spanning 45000 ticks at 1/90000
// are only 0.5 s, so reading goes on.
bool MediaSource::queuesFull() const {
    const size_t bytes = (videoQ_ ? videoQ_->bytes() : 0) + (audioQ_ ? audioQ_->bytes() : 0);
    if (bytes > kMaxQueuedBytes)
        return true;
    auto enough = [&](PacketQueue* q, int index) {
        if (!q)
            return true;
        const int64_t d = q->duration();
        return q->count() > kMinPackets &&
               (d == 0 || static_cast<double>(d) * av_q2d(fmt_->streams[index]->time_base) > 1.0);
    };
    return enough(videoQ_, video_) && enough(audioQ_, audio_);
}

bool MediaSource::readOne(AVPacket* packet, int serial) {
    (void)serial;
    armDeadline();
    const int r = av_read_frame(fmt_, packet);
    deadline_.store(0);
    return r >= 0;
}

// Runs on the demultiplexing thread. It positions the input and flushes both queues to the new
// serial. For non-DVD video, it also reads ahead to the first stamped picture packet and reports
// that packet's time as the landing.
void MediaSource::doSeek(double seconds, int serial) {
    double landing = std::max(0.0, seconds);
    if (dvd_) {
        if (dvd_->timeSearch(seconds)) {
            double ignored = 0;
            dvd_->takeJump(ignored);
        }
        // Drops libavformat's buffered state and empties the I/O buffer, so nothing read before
        // the jump gets parsed.
        avformat_flush(fmt_);
        fmt_->pb->buf_ptr = fmt_->pb->buf_end;
        dvdShiftKnown_ = false;
        dvdLanding_ = landing;
        restartDvdMarks(landing);
    } else {
        // The key frame nearest the target, before or after it. The index tells which side is
        // nearer; the demultiplexer then finds the frame itself (index times may be decoding
        // times, which some containers shift).
        bool forward = false;
        int stream = -1;
        // Without video, the seek uses AV_TIME_BASE units on stream -1.
        int64_t ts = static_cast<int64_t>((seconds + start_) * AV_TIME_BASE);
        if (video_ >= 0) {
            AVStream* st = fmt_->streams[video_];
            stream = video_;
            // At 10 s with start_ 0 and a 1/1000 time base, this gives 10000.
            ts = static_cast<int64_t>(std::llround((seconds + start_) / av_q2d(st->time_base)));
            const int before = av_index_search_timestamp(st, ts, AVSEEK_FLAG_BACKWARD);
            const int after = av_index_search_timestamp(st, ts, 0);
            const AVIndexEntry* b = before >= 0 ? avformat_index_get_entry(st, before) : nullptr;
            const AVIndexEntry* a = after >= 0 ? avformat_index_get_entry(st, after) : nullptr;
            // Goes forward only when an index entry after ts is strictly nearer than the one
            // before it. For example, with target 10000 and entries at 8000 and 11000, 1000 <
            // 2000, so it goes forward.
            forward = a && a->timestamp > ts && (!b || a->timestamp - ts < ts - b->timestamp);
        }
        // Forward accepts a position at or after ts, otherwise at or before it. If that fails, any
        // position is accepted.
        const bool done = forward ? avformat_seek_file(fmt_, stream, ts, ts, INT64_MAX, 0) >= 0
                                  : avformat_seek_file(fmt_, stream, INT64_MIN, ts, ts, 0) >= 0;
        if (!done)
            avformat_seek_file(fmt_, stream, INT64_MIN, ts, INT64_MAX, 0);
    }
    serial_ = serial;
    if (videoQ_)
        videoQ_->flush(serial);
    if (audioQ_)
        audioQ_->flush(serial);

    // The landing time is the first picture's: hold back what is read until it shows up.
    std::vector<AVPacket*> held;
    bool ended = false;
    if (videoQ_ && !dvd_) {
        AVPacket* p = av_packet_alloc();
        // At most 600 packets are held. If no stamped picture appears by then, the landing stays
        // at the clamped target.
        while (p && held.size() < 600 && !abort_.load()) {
            if (!readOne(p, serial)) {
                ended = true;
                break;
            }
            if (p->stream_index != video_ && p->stream_index != audio_) {
                av_packet_unref(p);
                continue;
            }
            const bool picture = p->stream_index == video_;
            const int64_t pts = p->pts != AV_NOPTS_VALUE ? p->pts : p->dts;
            held.push_back(p);
            p = av_packet_alloc();
            // The first video packet with a stamp sets the landing and ends the read-ahead; it
            // stays in the held list.
            if (picture && pts != AV_NOPTS_VALUE) {
                landing = std::max(0.0, toSeconds(pts, fmt_->streams[video_]->time_base));
                break;
            }
        }
        av_packet_free(&p);
    }
    // The listener hears the landing before any packet of the new serial is queued.
    listener_->landed(serial, landing);
    // Queued in read order under the new serial, and each packet is freed right after put.
    for (AVPacket* p : held) {
        if (p->stream_index == video_ && videoQ_)
            videoQ_->put(p, serial);
        else if (audioQ_)
            audioQ_->put(p, serial);
        av_packet_free(&p);
    }
    // If input ended during the read-ahead, both queues get their end marker for this serial.
    if (ended) {
        if (videoQ_)
            videoQ_->putEnd(serial);
        if (audioQ_)
            audioQ_->putEnd(serial);
    }
}

// Returns the location of the last mark at or before `seconds`, with 1e-6 slack, or the first
// mark's location for earlier times. With no marks it returns the disc's current location, or
// zeros without a disc.
VEXOM_DVDLOCATION MediaSource::dvdLocationAt(double seconds) const {
    std::lock_guard<std::mutex> lock(marksMutex_);
    if (timeMarks_.empty())
        return dvd_ ? dvd_->location() : VEXOM_DVDLOCATION{0, 0, 0};
    VEXOM_DVDLOCATION found = timeMarks_.front().location;
    for (const TimeMark& m : timeMarks_) {
        if (m.time > seconds + 1e-6)
            break;
        found = m.location;
    }
    return found;
}

void MediaSource::restartDvdMarks(double landing) {
    std::lock_guard<std::mutex> lock(marksMutex_);
    timeMarks_.clear();
    timeMarks_.push_back(TimeMark{landing, dvd_->location()});
}

// Adds a mark only when the domain, title or chapter changes and the packet's time is not behind
// the last mark. At most 64 marks are kept, dropping the oldest.
void MediaSource::markDvdLocation(const AVPacket* packet) {
    const AVRational tb = fmt_->streams[packet->stream_index]->time_base;
    const int64_t ts = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
    if (ts == AV_NOPTS_VALUE)
        return;
    // The stamp here has already been rebased by run(), so marks lie on the stream timeline.
    const double t = static_cast<double>(ts) * av_q2d(tb);
    const VEXOM_DVDLOCATION loc =
        packet->pos >= 0 ? dvd_->locationAt(packet->pos) : dvd_->location();
    std::lock_guard<std::mutex> lock(marksMutex_);
    if (!timeMarks_.empty()) {
        const VEXOM_DVDLOCATION& last = timeMarks_.back().location;
        if (last.domain == loc.domain && last.title == loc.title && last.chapter == loc.chapter)
            return;
        if (t < timeMarks_.back().time)
            return; // packets of two streams interleave; the first of the new place counts
    }
    timeMarks_.push_back(TimeMark{t, loc});
    if (timeMarks_.size() > 64)
        timeMarks_.erase(timeMarks_.begin());
}

void MediaSource::rebaseDvdPacket(AVPacket* packet) {
    // The disc's time stamps start over with each of its video objects. They are rebased so
    // that the stream's time starts at the landing time of the last jump and runs on without
    // steps: a stamp far from the time reached so far starts a new segment right after it.
    const AVRational tb = fmt_->streams[packet->stream_index]->time_base;
    const int64_t ts = packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts;
    if (ts == AV_NOPTS_VALUE)
        return;
    if (!dvdShiftKnown_) {
        // For the first packet after a jump, the shift is chosen so the packet lands exactly at
        // dvdLanding_. For example, ts 900000 at 1/90000 with a 3.0 s landing gives 900000 -
        // 270000 = 630000.
        dvdShift_ = ts - static_cast<int64_t>(std::llround(dvdLanding_ / av_q2d(tb)));
        dvdShiftKnown_ = true;
        dvdReached_ = dvdLanding_;
    } else {
        const double t = static_cast<double>(ts - dvdShift_) * av_q2d(tb);
        // A stamp more than 0.5 s behind or 2 s ahead of the time reached starts a new segment
        // 0.04 s after it. With 12.0 s reached, a jump to 40 s is placed at 12.04 s.
        if (t < dvdReached_ - 0.5 || t > dvdReached_ + 2.0)
            dvdShift_ = ts - static_cast<int64_t>(std::llround((dvdReached_ + 0.04) / av_q2d(tb)));
    }
    if (packet->pts != AV_NOPTS_VALUE)
        packet->pts -= dvdShift_;
    if (packet->dts != AV_NOPTS_VALUE)
        packet->dts -= dvdShift_;
    const double t =
        static_cast<double>((packet->pts != AV_NOPTS_VALUE ? packet->pts : packet->dts)) *
        av_q2d(tb);
    // Only moves forward, so interleaved streams cannot pull the reference back.
    dvdReached_ = std::max(dvdReached_, t);
}

// Each pass first serves a pending seek, then DVD commands and jumps, then either waits or reads
// one packet.
void MediaSource::run() {
    AVPacket* packet = av_packet_alloc();
    bool ended = false;
    while (packet && !abort_.load()) {
        {
            std::unique_lock<std::mutex> lock(m_);
            if (seekPending_) {
                seekPending_ = false;
                const double target = seekTarget_;
                const int serial = seekSerial_;
                // Unlocked before seeking, so seek() and wake() from other threads are not blocked
                // during the read-ahead.
                lock.unlock();
                doSeek(target, serial);
                ended = false;
                continue;
            }
        }
        if (dvd_) {
            if (dvd_->runCommands())
                ended = false;
            double landing = 0;
            if (dvd_->takeJump(landing)) {
                avformat_flush(fmt_);
                fmt_->pb->buf_ptr = fmt_->pb->buf_end;
                // The listener supplies the new serial, and both queues are flushed to it.
                serial_ = listener_->jumped(landing);
                if (videoQ_)
                    videoQ_->flush(serial_);
                if (audioQ_)
                    audioQ_->flush(serial_);
                dvdShiftKnown_ = false;
                dvdLanding_ = landing;
                restartDvdMarks(landing);
                ended = false;
            }
        }
        // Waits for abort, a seek, a wake or a queued DVD command. Clearing woken_ means one wake
        // lifts one wait.
        if (ended || queuesFull()) {
            std::unique_lock<std::mutex> lock(m_);
            cv_.wait(lock, [&] {
                return abort_.load() || seekPending_ || woken_ || (dvd_ && dvd_->hasCommand());
            });
            woken_ = false;
            continue;
        }
        if (!readOne(packet, serial_)) {
            // A read that fails while a jump is pending is not treated as end of input.
            if (dvd_ && dvd_->jumpPending())
                continue; // the loop above flushes and goes on reading
            if (videoQ_)
                videoQ_->putEnd(serial_);
            if (audioQ_)
                audioQ_->putEnd(serial_);
            ended = true;
            continue;
        }
        if (dvd_ && dvd_->jumpPending()) {
            // What was read along with the jump is dropped; the loop above flushes.
            av_packet_unref(packet);
            continue;
        }
        const int index = packet->stream_index;
        // Packets of streams that are not being queued, such as audio after useAudio(false), are
        // dropped.
        PacketQueue* q = index == video_ ? videoQ_ : index == audio_ ? audioQ_ : nullptr;
        if (!q) {
            av_packet_unref(packet);
            continue;
        }
        if (dvd_) {
            // Rebased before marking, because the marks use the rebased time.
            rebaseDvdPacket(packet);
            markDvdLocation(packet);
        }
        q->put(packet, serial_);
    }
    av_packet_free(&packet);
}

} // namespace orvel::vexom
