/*
 * Decodes one audio stream on its own thread and hands it to the audio library through two
 * channels. The decoder thread converts frames to the output rate, channel count and sample type,
 * optionally time-stretches them, and pushes them into a push stream held about half a second
 * ahead; the output channel's procedure pulls from it. Each seek or jump carries a serial, and
 * work tagged with an older serial is dropped. The thread waits for the current serial's landing
 * time before trimming or padding the first frame. Anchors map output frames to media seconds for
 * the clock. Call open, createChannels and start in that order.
 */
#include "AudioRenderer.h"

#include "Host.h"
#include "MediaSource.h"

extern "C" {
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
}

#include <algorithm>
#include <cmath>
#include <cstring>
#include <SoundTouch.h>

namespace orvel::vexom {

namespace {

// Bounds the push stream in waitForRoom: at 48000 Hz stereo float (8-byte frames) the limit is
// 24000 * 8 + 8 = 192008 bytes.
constexpr double kPushAheadSeconds = 0.5; // sound decoded ahead into the push stream
// Caps the padding when the sound starts after the landing time: sound at 12 s with landing at 2 s
// pads only 5 s of silence.
constexpr double kMaxLeadingSilence = 5.0;

// Bridges the library's stream callback to streamProc of the renderer that createChannels passed
// as user data.
uint32_t procThunk(OA_CHANNEL, void* buffer, uint32_t length, void* user) {
    return static_cast<AudioRenderer*>(user)->streamProc(buffer, length);
}

// Only for decoders whose descriptor name starts with "pcm_" does bits_per_coded_sample count
// toward choosing float output.
bool isPcm(AVCodecID id) {
    const AVCodecDescriptor* d = avcodec_descriptor_get(id);
    return d && d->name && std::strncmp(d->name, "pcm_", 4) == 0;
}

} // namespace

AudioRenderer::AudioRenderer() = default;

// Stop comes first so the decoder thread no longer touches swr_ or ctx_ when they are freed.
AudioRenderer::~AudioRenderer() {
    stop();
    av_channel_layout_uninit(&inLayout_);
    swr_free(&swr_);
    avcodec_free_context(&ctx_);
}

// Without a stream it succeeds at 44100 Hz stereo and makes no decoder, so the output channel can
// still exist with no sound of its own.
bool AudioRenderer::open(const MediaSource* source, AVStream* stream, uint32_t flags) {
    // A later call also drops the old decoder and resampler.
    avcodec_free_context(&ctx_); // a second call after a failed one starts afresh
    swr_free(&swr_);
    source_ = source;
    stream_ = stream;
    // Only the float, decode and auto-free bits are kept; the rest are ignored.
    flags_ = flags & (OA_SAMPLE_FLOAT | OA_STREAM_DECODE | OA_STREAM_AUTOFREE);
    decode_ = (flags & OA_STREAM_DECODE) != 0;
    // The clock starts as frame 0 = 0 s at speed 1.
    anchors_ = {Anchor{0, 0.0, 1.0}};
    landingSerial_ = 0;
    landing_ = 0;
    if (!stream) {
        rate_ = 44100;
        chans_ = 2;
        float_ = (flags & OA_SAMPLE_FLOAT) != 0;
        return true;
    }
    const AVCodecParameters* p = stream->codecpar;
    const AVCodec* codec = avcodec_find_decoder(p->codec_id);
    if (!codec)
        return false;
    ctx_ = avcodec_alloc_context3(codec);
    if (!ctx_ || avcodec_parameters_to_context(ctx_, p) < 0)
        return false;
    ctx_->pkt_timebase = stream->time_base;
    if (avcodec_open2(ctx_, codec, nullptr) < 0)
        return false;
    rate_ = static_cast<uint32_t>(p->sample_rate);
    // A rate outside 1000..384000 Hz, or a channel count of 0 or over 8, is replaced by a default;
    // the resampler converts to whatever is chosen here.
    if (rate_ < 1000 || rate_ > 384000)
        rate_ = 48000;
    chans_ = static_cast<uint32_t>(p->ch_layout.nb_channels);
    if (chans_ == 0 || chans_ > 8)
        chans_ = 2;
    // For example pcm_s24le codes 24 bits, so the output is float; a codec reporting 16 or 0 bits
    // stays 16-bit unless float was asked for.
    const int bits =
        std::max(p->bits_per_raw_sample, isPcm(p->codec_id) ? p->bits_per_coded_sample : 0);
    float_ = (flags & OA_SAMPLE_FLOAT) || bits > 16;
    // A resampler set up for what the decoder says it gives, so its options can be shown before
    // the first frame; rebuilt when the frames say otherwise.
    if (ctx_->sample_fmt != AV_SAMPLE_FMT_NONE && ctx_->sample_rate > 0) {
        AVChannelLayout out;
        av_channel_layout_default(&out, static_cast<int>(chans_));
        if (swr_alloc_set_opts2(&swr_, &out, float_ ? AV_SAMPLE_FMT_FLT : AV_SAMPLE_FMT_S16,
                                static_cast<int>(rate_), &ctx_->ch_layout, ctx_->sample_fmt,
                                ctx_->sample_rate, 0, nullptr) < 0 ||
            swr_init(swr_) < 0)
            swr_free(&swr_);
        av_channel_layout_uninit(&out);
    }
    return true;
}

// The push stream is a decoding-only channel freed automatically with its owner. The output
// channel calls procThunk. If the output channel cannot be made, the push stream is freed again so
// neither exists.
bool AudioRenderer::createChannels(const OA_ADDON_FUNCTIONS* funcs, void* inst) {
    const OA_ADDON_HOST* h = host();
    if (!h)
        return false;
    const uint32_t sample = float_ ? OA_SAMPLE_FLOAT : 0u;
    if (stream_) {
        push_ =
            h->streamCreate(rate_, chans_, sample | OA_STREAM_DECODE, OA_STREAMPROC_PUSH, nullptr);
        if (!push_)
            return false;
        h->channelFlags(push_, 0, OA_STREAM_AUTOFREE);
    }
    const uint32_t oflags = (flags_ & (OA_STREAM_DECODE | OA_STREAM_AUTOFREE)) | sample;
    output_ = h->createStream(rate_, chans_, oflags, &procThunk, this, funcs, inst);
    if (!output_) {
        if (push_)
            h->streamFree(push_);
        push_ = 0;
        return false;
    }
    // Only a playing channel tracks frequency changes made from outside, through rateSync.
    if (!decode_)
        h->channelSetSync(output_, OA_SYNC_ATTRIB | OA_SYNC_MIXTIME, OA_ATTRIB_FREQ,
                          &AudioRenderer::rateSync, this);
    return true;
}

// Does nothing without a stream or while the thread runs; in must stay valid until stop has
// joined.
void AudioRenderer::start(PacketQueue* in) {
    if (!stream_ || thread_.joinable())
        return;
    in_ = in;
    thread_ = std::thread([this] { run(); });
}

// The order matters: the flag, aborting the queue and waking every wait let run leave its blocking
// calls. The push stream is freed only after the join, because put writes to it.
void AudioRenderer::stop() {
    stop_.store(true);
    if (in_)
        in_->abort();
    {
        std::lock_guard<std::mutex> lock(m_);
        cv_.notify_all();
    }
    if (thread_.joinable())
        thread_.join();
    if (push_) {
        OA_StreamFree(push_);
        push_ = 0;
    }
}

// Keeps rateFactor_ as the set frequency over the native rate: 96000 Hz on a 48000 Hz stream gives
// 2.0.
void AudioRenderer::rateSync(OA_SYNC, OA_CHANNEL channel, uint32_t data, void* user) {
    auto* self = static_cast<AudioRenderer*>(user);
    float hz = 0;
    if (data == OA_ATTRIB_FREQ && OA_ChannelGetAttribute(channel, OA_ATTRIB_FREQ, &hz) && hz > 0)
        self->rateFactor_.store(static_cast<double>(hz) / self->rate_);
}

// ---- clock ------------------------------------------------------------------------------------

double AudioRenderer::timeAtFrame(int64_t frame) {
    // Uses the last anchor whose frame is not past the asked frame, else the first. Anchors are
    // appended in rising frame order. With anchor {1000, 10.0 s, speed 2} at 48000 Hz, frame 25000
    // gives 10 + 24000 / 48000 * 2 = 11.0 s.
    std::lock_guard<std::mutex> lock(clockMutex_);
    const Anchor* a = &anchors_.front();
    for (const Anchor& b : anchors_) {
        if (b.frame <= frame)
            a = &b;
    }
    return a->time + static_cast<double>(frame - a->frame) / rate_ * a->speed;
}

double AudioRenderer::timeAtBytes(int64_t libraryBytes) {
    // Partial frames are truncated away.
    return timeAtFrame(libraryBytes / frameBytes());
}

double AudioRenderer::now() {
    // NAN when there is no output channel or its raw position is negative.
    const int64_t raw = output_ ? rawPosition(output_) : -1;
    return raw < 0 ? NAN : timeAtBytes(raw);
}

// Holding procMutex_ then putMutex_ keeps streamProc and put out while the state is reset. Storing
// the new serial first makes waits of the old serial give up. landingSerial_ = -1 holds the
// decoder thread until setLanding gives the landing time.
void AudioRenderer::beginSeek(int serial, double seconds, int64_t libraryBytes) {
    std::lock_guard<std::mutex> proc(procMutex_);
    std::lock_guard<std::mutex> put(putMutex_);
    serial_.store(serial);
    if (push_)
        OA_ChannelSetPosition(push_, 0, OA_POS_BYTE); // drops what is queued
    const int64_t frame = libraryBytes / frameBytes();
    pushed_ = 0;
    produced_ = 0;
    ended_ = false;
    // Decoding channels are never gated; playing ones wait in streamProc until the library reports
    // the channel empty at gateBytes_.
    gateOpen_ = decode_;
    gateSeen_ = false;
    gateBytes_ = frame * frameBytes();
    {
        std::lock_guard<std::mutex> lock(clockMutex_);
        anchors_ = {Anchor{frame, seconds, tempoEnabled_.load() ? wantedSpeed_.load() : 1.0}};
    }
    std::lock_guard<std::mutex> lock(m_);
    audioDone_ = false;
    landingSerial_ = -1;
    pictureEnd_ = -1;
    cv_.notify_all();
}

// Unlike beginSeek, this flushes a playing output channel itself. It anchors the clock at the
// channel's current raw position and sets the landing time at once, so the decoder thread need not
// wait. The clock listener runs after every lock is released.
void AudioRenderer::jump(int serial, double seconds) {
    {
        std::lock_guard<std::mutex> proc(procMutex_);
        std::lock_guard<std::mutex> put(putMutex_);
        serial_.store(serial);
        if (push_)
            OA_ChannelSetPosition(push_, 0, OA_POS_BYTE);
        if (!decode_ && output_)
            OA_ChannelFlush(output_);
        const int64_t raw = output_ ? std::max<int64_t>(0, rawPosition(output_)) : 0;
        const int64_t frame = raw / frameBytes();
        pushed_ = 0;
        produced_ = 0;
        ended_ = false;
        gateOpen_ = decode_;
        gateSeen_ = false;
        gateBytes_ = frame * frameBytes();
        {
            std::lock_guard<std::mutex> lock(clockMutex_);
            anchors_ = {Anchor{frame, seconds, tempoEnabled_.load() ? wantedSpeed_.load() : 1.0}};
        }
        std::lock_guard<std::mutex> lock(m_);
        audioDone_ = false;
        landingSerial_ = serial;
        landing_ = seconds;
        pictureEnd_ = -1;
        cv_.notify_all();
    }
    if (clockListener_)
        clockListener_();
}

// Ignored for a superseded serial. Drops any tempo anchors and moves the first anchor to the
// landing time, so this serial's clock starts there.
void AudioRenderer::setLanding(int serial, double seconds) {
    std::lock_guard<std::mutex> lock(m_);
    if (serial != serial_.load())
        return;
    landingSerial_ = serial;
    landing_ = seconds;
    {
        std::lock_guard<std::mutex> clock(clockMutex_);
        anchors_.resize(1);
        anchors_.front().time = seconds;
    }
    cv_.notify_all();
}

// Returns the landing time, or NAN on timeout, stop, or when a newer serial has taken over.
double AudioRenderer::waitLanding(int serial, std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> lock(m_);
    cv_.wait_for(lock, timeout, [&] {
        return stop_.load() || landingSerial_ == serial || serial_.load() != serial;
    });
    return landingSerial_ == serial ? landing_ : NAN;
}

// Where the picture of this serial ends; streamProc ends the output once the clock reaches it.
void AudioRenderer::setPictureEnd(int serial, double seconds) {
    std::lock_guard<std::mutex> lock(m_);
    if (serial != serial_.load())
        return;
    pictureEndSerial_ = serial;
    pictureEnd_ = seconds;
    cv_.notify_all();
}

void AudioRenderer::notePictureDecoded(int serial, double until) {
    std::lock_guard<std::mutex> lock(m_);
    if (serial != serial_.load())
        return;
    // Within one serial the decoded time only grows: 4.0 then 3.5 keeps 4.0. A new serial replaces
    // it.
    if (decodedSerial_ != serial || until > decodedUntil_)
        decodedUntil_ = until;
    decodedSerial_ = serial;
    cv_.notify_all();
}

// ---- rate -------------------------------------------------------------------------------------

bool AudioRenderer::setRateHz(uint32_t hz) {
    // A playing output that is not running is started first.
    if (!output_ || hz == 0)
        return false;
    const double factor = static_cast<double>(hz) / rate_;
    if (!decode_ && OA_ChannelIsActive(output_) != OA_ACTIVE_PLAYING)
        OA_ChannelPlay(output_, 0);
    // While time-stretching, the rate becomes a SoundTouch speed that runTempo takes up on the
    // next frame; the channel frequency is left at the native rate.
    if (tempoEnabled_.load() && stream_) {
        rateFactor_.store(factor);
        wantedSpeed_.store(factor);
        return true;
    }
    return OA_ChannelSetAttribute(output_, OA_ATTRIB_FREQ, static_cast<float>(hz)) != 0;
}

void AudioRenderer::setTempoEnabled(bool on) {
    // Only a real change with an output channel does anything.
    if (tempoEnabled_.exchange(on) == on || !output_)
        return;
    const double factor = rateFactor_.load();
    // Turning on moves the speed from the channel frequency into SoundTouch. The factor is stored
    // again after the frequency reset, because the frequency sync may have set it to 1.0.
    if (on) {
        wantedSpeed_.store(factor);
        OA_ChannelSetAttribute(output_, OA_ATTRIB_FREQ, static_cast<float>(rate_));
        rateFactor_.store(factor);
    } else {
        wantedSpeed_.store(1.0);
        // Turning off moves the speed back to the frequency: 1.5 at 48000 Hz sets 72000 Hz.
        OA_ChannelSetAttribute(output_, OA_ATTRIB_FREQ, static_cast<float>(rate_ * factor));
    }
}

void AudioRenderer::setPitch(int semitones) {
    pitch_.store(std::clamp(semitones, -60, 60));
}

bool AudioRenderer::tempoActive() const {
    // A tempoSpeed_ other than 1 keeps SoundTouch in use for one more call, so runTempo can set it
    // back to 1.
    return tempoEnabled_.load() &&
           (wantedSpeed_.load() != 1.0 || tempoSpeed_ != 1.0 || pitch_.load() != 0);
}

// ---- the decoding thread ----------------------------------------------------------------------

void AudioRenderer::resetConversion() {
    // Runs at each new serial. Reinitialising the resampler and clearing SoundTouch drop samples
    // of the old position. firstOfSerial_ makes the next converted frame align to the landing
    // time.
    if (swr_)
        swr_init(swr_); // drops what it buffered
    if (tempo_)
        tempo_->clear();
    firstOfSerial_ = true;
}

void AudioRenderer::silence(uint8_t* p, size_t bytes) const {
    // All-zero bytes are silence for both float and 16-bit samples.
    std::memset(p, 0, bytes);
}

bool AudioRenderer::waitForRoom(int serial) {
    // Pauses the output when a master channel is stopped or paused.
    const OA_CHANNEL master = master_.load();
    if (master) {
        const uint32_t a = OA_ChannelIsActive(master);
        if ((a == OA_ACTIVE_STOPPED || a == OA_ACTIVE_PAUSED) &&
            OA_ChannelIsActive(output_) == OA_ACTIVE_PLAYING)
            OA_ChannelPause(output_);
    }
    // Returns false on stop, a newer serial or a failed query, and true once less than the limit
    // is queued. Otherwise it waits on cv_, which streamProc and the seeks notify.
    const uint32_t limit =
        static_cast<uint32_t>(kPushAheadSeconds * rate_) * frameBytes() + frameBytes();
    std::unique_lock<std::mutex> lock(m_);
    for (;;) {
        if (stop_.load() || serial_.load() != serial)
            return false;
        const uint32_t avail = OA_ChannelGetData(push_, nullptr, OA_DATA_AVAILABLE);
        if (avail == 0xFFFFFFFFu)
            return false;
        if (avail < limit)
            return true;
        cv_.wait(lock);
    }
}

bool AudioRenderer::put(const uint8_t* data, size_t frames, int serial) {
    const uint32_t fb = frameBytes();
    // At least 256 frames or a tenth of a second (4800 at 48000 Hz), so a seek interrupts a put
    // within one piece.
    const size_t piece = std::max<size_t>(256, rate_ / 10);
    while (frames > 0) {
        if (!waitForRoom(serial))
            return false;
        const size_t n = std::min(frames, piece);
        {
            std::lock_guard<std::mutex> lock(putMutex_);
            // Checked again under putMutex_, which beginSeek holds while it empties the push
            // stream, so old data never lands in the emptied stream.
            if (serial_.load() != serial)
                return false;
            if (OA_StreamPutData(push_, data, static_cast<uint32_t>(n * fb)) < 0)
                return false;
            // Frames pushed since the last seek; runTempo places new anchors with it.
            pushed_ += static_cast<int64_t>(n);
        }
        {
            std::lock_guard<std::mutex> lock(m_);
            cv_.notify_all();
        }
        data += n * fb;
        frames -= n;
    }
    return true;
}

void AudioRenderer::runTempo(const uint8_t* data, size_t frames, int serial, bool flush) {
    // SoundTouch is created on first use with the renderer's rate and channel count.
    if (!tempo_) {
        tempo_ = std::make_unique<soundtouch::SoundTouch>();
        tempo_->setSampleRate(rate_);
        tempo_->setChannels(chans_);
        tempo_->setTempo(1.0);
        tempo_->setPitchSemiTones(0);
        tempo_->setSetting(SETTING_USE_QUICKSEEK, 0);
        tempo_->setSetting(SETTING_USE_AA_FILTER, 1);
    }
    const double want = wantedSpeed_.load();
    // A speed change adds an anchor at the frame pushed so far, with the source time reached. At
    // most eight are kept; the second is dropped so the seek's base anchor stays first.
    if (want != tempoSpeed_) {
        tempo_->setTempo(want);
        tempoSpeed_ = want;
        std::lock_guard<std::mutex> lock(putMutex_);
        std::lock_guard<std::mutex> clock(clockMutex_);
        const int64_t frame = anchors_.front().frame + pushed_;
        if (anchors_.size() >= 8)
            anchors_.erase(anchors_.begin() + 1);
        anchors_.push_back(Anchor{frame, sourceTime_, want});
    }
    tempo_->setPitchSemiTones(pitch_.load());
    const size_t samples = frames * chans_;
    // At least one element, so data() is usable when only flushing with zero frames.
    tempoIn_.resize(std::max<size_t>(samples, 1));
    if (float_)
        std::memcpy(tempoIn_.data(), data, samples * sizeof(float));
    else
        for (size_t i = 0; i < samples; ++i)
            tempoIn_[i] = reinterpret_cast<const int16_t*>(data)[i] / 32768.0f;
    if (frames)
        tempo_->putSamples(tempoIn_.data(), static_cast<unsigned>(frames));
    if (flush)
        tempo_->flush();
    // Output is drained 4096 frames at a time until SoundTouch has none ready.
    const size_t chunk = 4096;
    tempoOut_.resize(chunk * chans_);
    tempoPcm_.resize(chunk * frameBytes());
    for (;;) {
        const unsigned n = tempo_->receiveSamples(tempoOut_.data(), chunk);
        if (n == 0)
            break;
        if (float_) {
            std::memcpy(tempoPcm_.data(), tempoOut_.data(), n * chans_ * sizeof(float));
        } else {
            auto* s = reinterpret_cast<int16_t*>(tempoPcm_.data());
            // The upper clamp keeps the product at most 32767, which fits int16.
            for (size_t i = 0; i < n * chans_; ++i)
                s[i] = static_cast<int16_t>(
                    std::lrint(std::clamp(tempoOut_[i], -1.0f, 32767.0f / 32768.0f) * 32768.0f));
        }
        // A newer serial or stop abandons the rest; resetConversion clears it.
        if (!put(tempoPcm_.data(), n, serial))
            return;
    }
}

// Returns false when the resampler cannot be built or fails; the caller ignores the result, so
// that frame is lost.
bool AudioRenderer::convert(AVFrame* frame, int serial) {
    const bool sameInput = swr_ && frame->format == inFormat_ && frame->sample_rate == inRate_ &&
                           av_channel_layout_compare(&frame->ch_layout, &inLayout_) == 0;
    // The resampler is rebuilt whenever the frame's format, rate or layout differs from the last
    // one.
    if (!sameInput) {
        swr_free(&swr_);
        inFormat_ = frame->format;
        inRate_ = frame->sample_rate;
        av_channel_layout_uninit(&inLayout_);
        av_channel_layout_copy(&inLayout_, &frame->ch_layout);
        AVChannelLayout out;
        av_channel_layout_default(&out, static_cast<int>(chans_));
        const int r = swr_alloc_set_opts2(
            &swr_, &out, float_ ? AV_SAMPLE_FMT_FLT : AV_SAMPLE_FMT_S16, static_cast<int>(rate_),
            &frame->ch_layout, static_cast<AVSampleFormat>(frame->format), frame->sample_rate, 0,
            nullptr);
        av_channel_layout_uninit(&out);
        if (r < 0 || swr_init(swr_) < 0) {
            swr_free(&swr_);
            return false;
        }
    }
    // An upper bound on output, including samples the resampler holds back.
    const int room = swr_get_out_samples(swr_, frame->nb_samples);
    if (room <= 0)
        return true;
    const uint32_t fb = frameBytes();
    if (conv_.size() < static_cast<size_t>(room) * fb)
        conv_.resize(static_cast<size_t>(room) * fb);
    // One plane is enough because both output formats are packed.
    uint8_t* outPlanes[1] = {conv_.data()};
    int n = swr_convert(swr_, outPlanes, room, const_cast<const uint8_t**>(frame->extended_data),
                        frame->nb_samples);
    if (n < 0) {
        // The decoder changed its format under us: build the resampler anew for the next frame.
        swr_free(&swr_);
        return false;
    }
    const uint8_t* data = conv_.data();
    size_t frames = static_cast<size_t>(n);
    // Only the first frame of a serial is aligned to the landing time. Landing at 10.0 s with a
    // frame stamped 10.5 s at 48000 Hz puts 24000 frames of silence first, in pieces of at most
    // one second. A frame stamped 9.9 s loses its first 4800 frames.
    if (firstOfSerial_) {
        double landing = 0;
        {
            std::lock_guard<std::mutex> lock(m_);
            landing = landing_;
        }
        const double t =
            source_ ? source_->toSeconds(frame->best_effort_timestamp, stream_->time_base) : NAN;
        // A gap under 2 ms is played as is.
        if (!std::isnan(t) && t > landing + 0.002) {
            // The sound starts after the picture: silence until it does.
            size_t pad = static_cast<size_t>(std::min(t - landing, kMaxLeadingSilence) * rate_);
            std::vector<uint8_t> zeros(std::min<size_t>(pad, rate_) * fb, 0);
            while (pad > 0) {
                const size_t z = std::min(pad, zeros.size() / fb);
                if (!put(zeros.data(), z, serial))
                    return false;
                pad -= z;
            }
        } else if (!std::isnan(t) && t < landing) {
            const size_t drop = static_cast<size_t>(std::llround((landing - t) * rate_));
            if (drop >= frames)
                return true; // wholly before the landing time
            data += drop * fb;
            frames -= drop;
        }
        // sourceTime_ is in source seconds and counts frames before time-stretching; runTempo
        // stamps anchors with it.
        sourceTime_ = landing;
        firstOfSerial_ = false;
    }
    if (frames == 0)
        return true;
    if (tempoActive())
        runTempo(data, frames, serial, false);
    else if (!put(data, frames, serial))
        return false;
    sourceTime_ += static_cast<double>(frames) / rate_;
    return true;
}

void AudioRenderer::run() {
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    int serial = 0;
    bool end = false;
    // Each packet comes with its serial; end marks the end of that serial's stream.
    while (packet && frame && !stop_.load() && in_->get(packet, serial, end)) {
        if (serial != threadSerial_) {
            // The decoder is flushed on a serial change, except while threadSerial_ is negative.
            if (threadSerial_ >= 0)
                avcodec_flush_buffers(ctx_);
            threadSerial_ = serial;
            resetConversion();
        }
        {
            // Trimming needs the landing time of this serial.
            std::unique_lock<std::mutex> lock(m_);
            // Trimming and padding in convert need this serial's landing time, so decoding waits
            // for it.
            cv_.wait(lock, [&] {
                return stop_.load() || serial_.load() != serial || landingSerial_ == serial;
            });
            if (stop_.load())
                break;
            if (serial_.load() != serial) {
                // Packets of a superseded serial are thrown away.
                av_packet_unref(packet);
                continue;
            }
        }
        if (end) {
            // Drains the decoder, then lets SoundTouch give out its tail. audioDone_ lets
            // streamProc pad with silence or end once the push stream runs dry.
            avcodec_send_packet(ctx_, nullptr);
            while (avcodec_receive_frame(ctx_, frame) >= 0) {
                convert(frame, serial);
                av_frame_unref(frame);
            }
            if (tempo_ && tempoEnabled_.load())
                runTempo(nullptr, 0, serial, true);
            // Flushed so the decoder can take packets again after a later seek.
            avcodec_flush_buffers(ctx_);
            std::lock_guard<std::mutex> lock(m_);
            if (serial == serial_.load())
                audioDone_ = true;
            cv_.notify_all();
            continue;
        }
        avcodec_send_packet(ctx_, packet);
        av_packet_unref(packet);
        while (avcodec_receive_frame(ctx_, frame) >= 0) {
            convert(frame, serial);
            av_frame_unref(frame);
        }
    }
    av_frame_free(&frame);
    av_packet_free(&packet);
}

// ---- the output channel's procedure -----------------------------------------------------------

uint32_t AudioRenderer::streamProc(void* buffer, uint32_t length) {
    // The first-use listener runs only on the first call.
    if (!used_.exchange(true) && firstUse_)
        firstUse_();
    const uint32_t fb = frameBytes();
    // Rounded down to whole frames: 4099 bytes with 8-byte frames become 4096.
    length -= length % fb;
    auto* out = static_cast<uint8_t*>(buffer);
    uint32_t got = 0;
    bool end = false;
    {
        std::unique_lock<std::mutex> proc(procMutex_);
        // Two calls in a row must see the raw position at gateBytes_ with nothing buffered: the
        // first sets gateSeen_, the second opens the gate.
        if (!gateOpen_) {
            // After a seek or jump nothing is handed out until the library has emptied the
            // channel: data given before that would be dropped by it or played stale. Once the
            // emptied state is seen, the next call starts afresh.
            const int64_t raw = rawPosition(output_);
            const uint32_t avail = OA_ChannelGetData(output_, nullptr, OA_DATA_AVAILABLE);
            if (raw == gateBytes_ && avail == 0) {
                if (gateSeen_)
                    gateOpen_ = true;
                else
                    gateSeen_ = true;
            }
            if (!gateOpen_)
                return 0;
        }
        if (ended_)
            return OA_STREAMPROC_END;
        // Reads only whole frames from the push stream and ignores a failed read.
        auto pull = [&] {
            if (!push_ || got >= length)
                return;
            const uint32_t r = OA_ChannelGetData(push_, out + got, length - got);
            if (r != 0xFFFFFFFFu)
                got += r - r % fb;
        };
        pull();
        if (got < length && decode_) {
            // A decoding channel is read as fast as the caller likes: wait for the decoder.
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
            while (got < length && std::chrono::steady_clock::now() < until && !stop_.load()) {
                {
                    std::unique_lock<std::mutex> lock(m_);
                    if (audioDone_ || !stream_)
                        break;
                    cv_.wait_for(lock, std::chrono::milliseconds(50));
                }
                pull();
            }
            pull();
        }
        if (got < length) {
            // Wait (decoding channels only) until the sound or the picture moves on.
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
            for (;;) {
                bool soundDone = !push_;
                double pictureEnd = -1, decoded = -1;
                {
                    std::lock_guard<std::mutex> lock(m_);
                    soundDone = soundDone || audioDone_;
                    if (pictureEndSerial_ == serial_.load())
                        pictureEnd = pictureEnd_;
                    if (decodedSerial_ == serial_.load())
                        decoded = decodedUntil_;
                }
                if (!soundDone)
                    break; // the sound ran short for now: the channel waits for it
                pull();    // what arrived between the first pull and the end flag
                if (got >= length)
                    break;
                int64_t first = 0;
                {
                    std::lock_guard<std::mutex> lock(clockMutex_);
                    first = anchors_.front().frame;
                }
                // The media time reached at the end of the data handed out so far.
                const double reached = timeAtFrame(first + produced_ + got / fb);
                // Ends when there is no picture, or once the clock reaches the picture's end, with
                // 1 ms slack.
                if (!hasPicture_.load() || (pictureEnd >= 0 && reached >= pictureEnd - 1e-3)) {
                    end = true;
                    ended_ = true;
                    break;
                }
                // The picture goes on after the sound: silence keeps the clock running, as far
                // as pictures have been decoded.
                const double limit = pictureEnd >= 0 ? pictureEnd : decoded;
                // With a limit of 12.0 s and 11.9 s reached at 48000 Hz this is 4800 frames,
                // capped by the room left in the buffer.
                const double ahead = std::ceil(std::max(0.0, limit - reached) * rate_);
                const uint32_t pad =
                    static_cast<uint32_t>(std::min<double>((length - got) / fb, ahead)) * fb;
                if (pad > 0) {
                    silence(out + got, pad);
                    got += pad;
                    break;
                }
                // A playing channel returns short at once. A decoding channel retries every 20 ms
                // for up to 5 s while pictures are decoded.
                if (!decode_ || std::chrono::steady_clock::now() > until || stop_.load())
                    break;
                std::unique_lock<std::mutex> lock(m_);
                cv_.wait_for(lock, std::chrono::milliseconds(20));
            }
        }
        // Frames handed out since the last seek, which places the next call's clock.
        produced_ += got / fb;
    }
    {
        std::lock_guard<std::mutex> lock(m_);
        // Wakes the decoder thread waiting in waitForRoom, now that the push stream has been read.
        cv_.notify_all();
    }
    if (clockListener_)
        clockListener_();
    // The end flag is added to the byte count handed back.
    return got | (end ? OA_STREAMPROC_END : 0u);
}

} // namespace orvel::vexom
