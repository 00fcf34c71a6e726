#pragma once
// The video decoding thread: packets of one picture stream in, decoded pictures with their
// stream times out into a FrameQueue. A packet of a newer serial flushes the decoder first; the
// end marker drains it and reports where the picture ends.
#include "Queues.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include <atomic>
#include <functional>
#include <thread>

namespace orvel::vexom {

class MediaSource;

class VideoDecoder {
public:
    // Called on the decoding thread when a serial's pictures are all decoded: the stream time
    // just after the last one.
    using EndProc = std::function<void(int serial, double endTime)>;
    // Called on the decoding thread after each picture is queued: the time just after it.
    using ProgressProc = std::function<void(int serial, double until)>;

    VideoDecoder(const MediaSource& source, AVStream* stream);
    ~VideoDecoder();
    VideoDecoder(const VideoDecoder&) = delete;
    VideoDecoder& operator=(const VideoDecoder&) = delete;

    bool open();
    AVCodecContext* context() const { return ctx_; }
    void start(PacketQueue* in, FrameQueue* out, EndProc onEnd, ProgressProc onProgress);
    void stop();
    // Pictures the decoder could not make (broken packets); for diagnostics.
    uint64_t errors() const { return errors_.load(); }

private:
    void run();
    void deliver(AVFrame* frame, int serial);

    const MediaSource& source_;
    AVStream* stream_;
    AVCodecContext* ctx_ = nullptr;
    PacketQueue* in_ = nullptr;
    FrameQueue* out_ = nullptr;
    EndProc onEnd_;
    ProgressProc onProgress_;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::atomic<uint64_t> errors_{0};
    double next_ = 0;         // time expected for a picture without a time stamp
    double frameTime_ = 0.04; // the stream's nominal picture duration
};

} // namespace orvel::vexom
