#pragma once
// A DVD (drive, VIDEO_TS folder or disc image) read through libdvdnav as one MPEG program stream
// that FFmpeg demultiplexes. Navigation (menus, chapters, time search) runs on the thread that
// reads, because libdvdnav is not thread-safe: other threads queue a command and wait for its
// result. Every jump in the disc's timeline is reported to the reader (takeJump), which then
// flushes the pipeline.
//
// Menus are played as video; still frames are passed over at once (this interface has no way to
// press a menu button), after which the disc's own commands decide what plays next.
#include "orvel/vexom.h"

extern "C" {
#include <libavformat/avio.h>
}

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

struct dvdnav_s;

namespace orvel::vexom {

class DvdInput {
public:
    // error: VEXOM_ERROR_DVD_BUILDER when the disc cannot be opened.
    static std::unique_ptr<DvdInput> open(const std::string& device, int& error);
    ~DvdInput();
    DvdInput(const DvdInput&) = delete;
    DvdInput& operator=(const DvdInput&) = delete;

    // The input FFmpeg reads (owned here). Reading thread only.
    AVIOContext* io() const { return io_; }

    // Any thread: asks the reading thread to carry out a VEXOM_DVD_* option and waits (bounded)
    // for its result. `wake` is called after queueing, so an idle reader can be woken. Chapters
    // move relative to `playing`, where the disc is heard now (the reader is ahead of it).
    bool command(int option, const VEXOM_DVDLOCATION& playing, std::chrono::milliseconds timeout);
    void setWake(std::function<void()> wake);
    // Reading thread: carries out queued commands; true when one was carried out.
    bool runCommands();
    bool hasCommand() const;
    // Reading thread: jumps to `seconds` into the current title.
    bool timeSearch(double seconds);
    // Reading thread: a command jumped since the last call; `landing` is the title time it landed
    // on (0 in menus).
    bool takeJump(double& landing);
    bool jumpPending() const { return jumped_; }
    // Reading thread: the disc has stopped (end of its program).
    bool stopped() const { return stopped_; }
    void abort() { aborted_.store(true); }

    // Where the disc is being read (ahead of what is heard by the pipeline's buffers).
    VEXOM_DVDLOCATION location() const;
    // Reading thread: where the disc was when the byte at `position` of the stream was read.
    VEXOM_DVDLOCATION locationAt(int64_t position) const;
    double titleLength() const { return titleLength_.load(); }

private:
    DvdInput() = default;
    static int readPacket(void* opaque, uint8_t* buf, int size);
    int read(uint8_t* buf, int size);
    void noteLocation();
    bool carryOut(int option, const VEXOM_DVDLOCATION& playing);
    double chapterStart(int title, int chapter);
    static bool sameLocation(const VEXOM_DVDLOCATION& a, const VEXOM_DVDLOCATION& b);

    dvdnav_s* nav_ = nullptr;
    AVIOContext* io_ = nullptr;
    std::atomic<bool> aborted_{false};
    bool stopped_ = false;
    bool jumped_ = false;
    double jumpLanding_ = 0; // title time the last jump went to

    std::atomic<int> domain_{0}, title_{0}, chapter_{0};
    int64_t delivered_ = 0; // bytes handed to the demultiplexer
    struct Mark {
        int64_t position;
        VEXOM_DVDLOCATION location;
    };
    std::deque<Mark> marks_; // reading thread: where the location changed, by byte position
    std::atomic<double> titleLength_{0};
    int lengthTitle_ = -1;

    mutable std::mutex m_;
    std::condition_variable done_;
    int pending_ = 0; // option waiting to be carried out, 0 none
    VEXOM_DVDLOCATION pendingFrom_{};
    uint64_t issued_ = 0, finished_ = 0;
    bool result_ = false;
    std::function<void()> wake_;
};

} // namespace orvel::vexom
