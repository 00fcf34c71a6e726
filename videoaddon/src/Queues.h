#pragma once
// The bounded hand-over points of the pipeline: compressed packets from the demultiplexing
// thread to a decoding thread, and decoded pictures from the video decoding thread to the
// presenting thread. Every entry carries the serial of the seek (or disc jump) it belongs to;
// a flush drops what belongs to older serials and wakes whoever waits.
extern "C" {
#include <libavcodec/packet.h>
#include <libavutil/frame.h>
}

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <vector>

namespace orvel::vexom {

// Packets of one elementary stream. Never blocks the writer: the demultiplexing thread decides
// by size() and duration() when to wait. Packets are moved in and out, and the AVPacket structs
// are reused, so a playing stream allocates no queue memory.
class PacketQueue {
public:
    PacketQueue();
    ~PacketQueue();
    PacketQueue(const PacketQueue&) = delete;
    PacketQueue& operator=(const PacketQueue&) = delete;

    // Moves `packet` in (it is left empty); dropped when `serial` is older than the queue's.
    void put(AVPacket* packet, int serial);
    // The end of the stream for this serial (after the last packet).
    void putEnd(int serial);
    // Waits for the next entry; false once aborted. `end` is set for the end marker (and
    // `packet` left empty).
    bool get(AVPacket* packet, int& serial, bool& end);
    // Drops everything and takes `serial` from now on.
    void flush(int serial);
    void abort();
    // Called (outside the queue's lock) after each get, so the writer can read on.
    void setOnTake(std::function<void()> onTake) { onTake_ = std::move(onTake); }

    size_t bytes() const;
    size_t count() const;
    // Sum of the queued packets' durations, in the stream's time base.
    int64_t duration() const;

private:
    struct Entry {
        AVPacket* packet; // nullptr: end marker
        int serial;
    };
    void recycle(AVPacket* p);
    mutable std::mutex m_;
    std::condition_variable cv_;
    std::deque<Entry> entries_;
    std::vector<AVPacket*> spare_;
    size_t bytes_ = 0;
    int64_t duration_ = 0;
    int serial_ = 0;
    bool aborted_ = false;
    std::function<void()> onTake_;
};

// Decoded pictures, at most `capacity` of them; the writer waits for room. Frames are moved into
// AVFrame structs allocated once.
class FrameQueue {
public:
    explicit FrameQueue(size_t capacity = 6);
    ~FrameQueue();
    FrameQueue(const FrameQueue&) = delete;
    FrameQueue& operator=(const FrameQueue&) = delete;

    struct Item {
        AVFrame* frame = nullptr; // owned by the queue
        double time = 0;          // stream time of the picture, seconds
        double duration = 0;
        int serial = 0;
    };

    // Waits for room; moves `frame` in. False (frame left as it was) when aborted or when
    // `serial` is older than the queue's.
    bool push(AVFrame* frame, double time, double duration, int serial);
    // The oldest picture of the current serial, or nullptr (older serials are dropped here).
    const Item* peek();
    // Moves the oldest picture into `out` (unreferencing what `out` held).
    bool pop(AVFrame* out, Item& meta);
    void flush(int serial);
    void abort();
    int serial() const;
    size_t size() const;

    // Called (outside the queue's lock) when a picture arrives or the queue is flushed, so the
    // presenting thread can look again. Set before the writer starts.
    void setListener(std::function<void()> listener) { listener_ = std::move(listener); }

private:
    mutable std::mutex m_;
    std::condition_variable room_;
    std::vector<Item> items_;
    size_t head_ = 0, count_ = 0;
    int serial_ = 0;
    bool aborted_ = false;
    std::function<void()> listener_;
};

} // namespace orvel::vexom
