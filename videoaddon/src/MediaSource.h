#pragma once
// One source of a pipeline: a file, a URL or a DVD opened with libavformat, the elementary
// streams chosen from it, and the demultiplexing thread that fills the packet queues, carries out
// seeks and reports where they landed.
//
// Times: every packet's time stamps are turned into seconds of the stream's own timeline
// (0 = its start) by toSeconds(); DVD packets are rebased by the demultiplexer so that the
// timeline is the title's time, continuous across chapters.
#include "DvdInput.h"
#include "Queues.h"

extern "C" {
#include <libavformat/avformat.h>
}

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace orvel::vexom {

// Pictures larger than this are refused before a decoder is opened (a broken or hostile header
// must not make us allocate gigabytes).
constexpr int kMaxPictureSide = 16384;
constexpr int64_t kMaxPicturePixels = 8192LL * 8192LL;

class MediaSource {
public:
    // What the pipeline is told by the demultiplexing thread.
    struct Listener {
        virtual ~Listener() = default;
        // A seek (serial) found its landing time: the first key frame's time, or the target.
        virtual void landed(int serial, double seconds) = 0;
        // The disc jumped by itself or by a command: the pipeline must flush; returns the new
        // serial, whose landing is `seconds`.
        virtual int jumped(double seconds) = 0;
    };

    ~MediaSource();
    MediaSource(const MediaSource&) = delete;
    MediaSource& operator=(const MediaSource&) = delete;

    // `decodePicture` false: the picture stream is looked at (size, rate) but not demultiplexed.
    // error: a VEXOM_ code. timeoutMs bounds connecting and each read of a URL (0: no bound).
    static std::unique_ptr<MediaSource> openFile(const std::string& path, bool decodePicture,
                                                 int& error);
    static std::unique_ptr<MediaSource> openUrl(const std::string& url, bool decodePicture,
                                                uint32_t timeoutMs, int& error);
    static std::unique_ptr<MediaSource> openDvd(std::unique_ptr<DvdInput> dvd, bool decodePicture,
                                                int& error);

    AVFormatContext* format() const { return fmt_; }
    AVStream* videoStream() const; // the picture stream to decode, or nullptr
    AVStream* audioStream() const; // the sound stream, or nullptr
    AVStream* pictureInfo() const; // the picture stream even when it is not decoded
    DvdInput* dvd() const { return dvd_.get(); }
    // DVD: where the disc was when what plays at stream time `seconds` was read. Any thread.
    VEXOM_DVDLOCATION dvdLocationAt(double seconds) const;
    double duration() const; // seconds, 0 when unknown
    double toSeconds(int64_t ts, AVRational tb) const;
    bool seekable() const;
    void useAudio(bool on) { useAudio_ = on; }

    // Starts the demultiplexing thread; either queue may be nullptr (stream not wanted).
    void start(PacketQueue* video, PacketQueue* audio, Listener* listener);
    // Asynchronous seek: the queues are flushed to `serial` on the demultiplexing thread, which
    // then calls listener->landed(serial, time).
    void seek(double seconds, int serial);
    void stop();
    // Wakes the thread when it waits (a decoder took packets, a DVD command is queued).
    void wake();

private:
    MediaSource() = default;
    static int interrupted(void* opaque);
    bool openInput(const std::string& url, const AVInputFormat* forced, AVDictionary** options,
                   int& error);
    bool chooseStreams(bool decodePicture, int& error);
    void run();
    bool queuesFull() const;
    void doSeek(double seconds, int serial);
    bool readOne(AVPacket* packet, int serial);
    void armDeadline();
    void rebaseDvdPacket(AVPacket* packet);

    AVFormatContext* fmt_ = nullptr;
    std::unique_ptr<DvdInput> dvd_;
    int video_ = -1, audio_ = -1, pictureInfo_ = -1;
    bool useAudio_ = true;
    double start_ = 0;
    uint32_t timeoutMs_ = 0;
    std::atomic<int64_t> deadline_{0}; // steady-clock ns; 0 none
    std::atomic<bool> abort_{false};

    PacketQueue* videoQ_ = nullptr;
    PacketQueue* audioQ_ = nullptr;
    Listener* listener_ = nullptr;
    std::thread thread_;
    mutable std::mutex m_;
    std::condition_variable cv_;
    bool seekPending_ = false;
    double seekTarget_ = 0;
    int seekSerial_ = 0;
    bool woken_ = false;
    int serial_ = 0;
    // DVD timestamps: packets of this serial are shifted by this many ticks (90 kHz).
    int64_t dvdShift_ = 0;
    bool dvdShiftKnown_ = false;
    double dvdLanding_ = 0;
    double dvdReached_ = 0; // latest stream time routed since the last jump
    struct TimeMark {
        double time;
        VEXOM_DVDLOCATION location;
    };
    mutable std::mutex marksMutex_;
    std::vector<TimeMark> timeMarks_; // where the location changed, by stream time
    void markDvdLocation(const AVPacket* packet);
    void restartDvdMarks(double landing);
};

} // namespace orvel::vexom
