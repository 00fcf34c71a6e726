#pragma once
// URL streams: an HTTP/ICY client of our own over FFmpeg's tcp/tls transports, so every response
// line and the ICY metadata are ours to see. A network thread downloads into a byte buffer
// (stripping metadata blocks); a decoder thread turns the buffer into frames in the channel's
// ring. Nothing here ever blocks another channel; everything is bounded by the network timeout.
#include "Common.h"
#include "Source.h"

#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace orvel::audio {

class Channel;

class NetStream : public std::enable_shared_from_this<NetStream> {
public:
    // Connects, reads the response head and probes the format. On failure returns nullptr with
    // `error` set. Header lines go to `proc` (length 0) when `statusLines` is set.
    static std::shared_ptr<NetStream> open(const std::string& url, uint32_t offset, bool wantFloat,
                                           bool statusLines, OA_DOWNLOADPROC proc, void* user,
                                           int& error);
    ~NetStream();

    const Format& format() const { return format_; }
    // Starts the decoder thread that fills `ring` (owned by the channel, which outlives it:
    // the channel stops this stream before it goes away).
    void startDecoding(Channel* channel, FrameRing* ring, uint32_t channelHandle);
    void stop(); // idempotent; joins the decoder thread

    const char* tags(uint32_t type);
    int64_t filePosition(uint32_t mode);

    struct Impl; // shared with the download thread

private:
    NetStream() = default;
    bool connect(const std::string& url, bool statusLines, int& error);
    static void downloadLoopOf(Impl& d);
    void decodeLoop(Channel* channel, FrameRing* ring);

    std::shared_ptr<Impl> d_;
    Format format_;
    std::unique_ptr<FfmpegSource> decoder_;
    std::thread decodeThread_;
    std::function<bool()> interrupt_;
    std::once_flag stopped_;
};

} // namespace orvel::audio
