/*
 * Decodes one video stream on its own thread. open() sets up a threaded FFmpeg decoder and a
 * fallback frame duration from the guessed rate, start() launches run(), and stop() aborts both
 * queues and joins. run() pulls packets tagged with a serial: a new serial flushes the decoder,
 * and an end marker drains it and reports the end time. deliver() gives each frame a start time
 * and a duration and pushes it with its serial, then reports progress.
 */
#include "VideoDecoder.h"

#include "MediaSource.h"

#include <cmath>

namespace orvel::vexom {

VideoDecoder::VideoDecoder(const MediaSource& source, AVStream* stream)
    : source_(source), stream_(stream) {}

VideoDecoder::~VideoDecoder() {
    stop();
    avcodec_free_context(&ctx_);
}

bool VideoDecoder::open() {
    const AVCodec* codec = avcodec_find_decoder(stream_->codecpar->codec_id);
    if (!codec)
        return false;
    ctx_ = avcodec_alloc_context3(codec);
    if (!ctx_ || avcodec_parameters_to_context(ctx_, stream_->codecpar) < 0)
        return false;
    ctx_->pkt_timebase = stream_->time_base;
    // A thread_count of 0 lets FFmpeg choose the count.
    ctx_->thread_count = 0; // as many as the machine has
    ctx_->thread_type = FF_THREAD_FRAME | FF_THREAD_SLICE;
    if (avcodec_open2(ctx_, codec, nullptr) < 0)
        return false;
    AVRational rate = av_guess_frame_rate(nullptr, stream_, nullptr);
    // E.g. 25 fps gives a frameTime_ of 0.04 s; an unknown rate leaves the default.
    if (rate.num > 0 && rate.den > 0)
        frameTime_ = av_q2d(av_inv_q(rate));
    return true;
}

void VideoDecoder::start(PacketQueue* in, FrameQueue* out, EndProc onEnd, ProgressProc onProgress) {
    in_ = in;
    out_ = out;
    onEnd_ = std::move(onEnd);
    onProgress_ = std::move(onProgress);
    thread_ = std::thread([this] { run(); });
}

void VideoDecoder::stop() {
    // Aborting both queues wakes the thread if it is waiting in get or push, so join can return.
    stop_.store(true);
    if (in_)
        in_->abort();
    if (out_)
        out_->abort();
    if (thread_.joinable())
        thread_.join();
}

void VideoDecoder::deliver(AVFrame* frame, int serial) {
    // Frames with a side of zero or above kMaxPictureSide are dropped and counted as errors.
    if (frame->width <= 0 || frame->height <= 0 || frame->width > kMaxPictureSide ||
        frame->height > kMaxPictureSide) {
        av_frame_unref(frame);
        ++errors_;
        return;
    }
    double t = source_.toSeconds(frame->best_effort_timestamp, stream_->time_base);
    // Without a usable timestamp the frame follows the previous one, e.g. a frame at 2.0 s lasting
    // 0.04 s puts this one at 2.04 s.
    if (std::isnan(t))
        t = next_;
    double d = frame->pkt_duration > 0
                   ? static_cast<double>(frame->pkt_duration) * av_q2d(stream_->time_base)
                   : frameTime_;
    // Durations that are not positive or exceed ten seconds are replaced by frameTime_.
    if (d <= 0 || d > 10)
        d = frameTime_;
    next_ = t + d;
    // A refused push drops the frame and skips the progress report.
    if (!out_->push(frame, t, d, serial)) {
        av_frame_unref(frame);
        return;
    }
    if (onProgress_)
        onProgress_(serial, t + d);
}

void VideoDecoder::run() {
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    int current = -1;
    int serial = 0;
    bool end = false;
    while (packet && frame && !stop_.load() && in_->get(packet, serial, end)) {
        // Frames buffered in the codec from the old serial must not mix into the new one, and the
        // time guess starts again from 0.
        if (serial != current) {
            if (current >= 0)
                avcodec_flush_buffers(ctx_);
            current = serial;
            next_ = 0;
        }
        if (end) {
            // A null packet starts draining, so every buffered frame is delivered before the end
            // is reported.
            avcodec_send_packet(ctx_, nullptr);
            while (avcodec_receive_frame(ctx_, frame) >= 0)
                deliver(frame, serial);
            avcodec_flush_buffers(ctx_); // ready for packets after a later seek
            if (onEnd_)
                onEnd_(serial, next_);
            continue;
        }
        if (avcodec_send_packet(ctx_, packet) < 0)
            ++errors_;
        av_packet_unref(packet);
        for (;;) {
            const int r = avcodec_receive_frame(ctx_, frame);
            // EAGAIN means the decoder needs more input; EOF comes only after draining.
            if (r == AVERROR(EAGAIN) || r == AVERROR_EOF)
                break;
            if (r < 0) {
                ++errors_;
                break;
            }
            deliver(frame, serial);
        }
    }
    av_frame_free(&frame);
    av_packet_free(&packet);
}

} // namespace orvel::vexom
