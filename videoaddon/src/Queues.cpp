/*
 * Moves packets and pictures between pipeline threads, each entry tagged with a serial.
 * PacketQueue is an unbounded deque that moves packet data into AVPacket structs taken from a
 * spare list, and `get` blocks the reader until an entry or an abort arrives. FrameQueue is a
 * fixed ring of preallocated AVFrames, where `push` blocks the writer while the ring is full. A
 * flush empties a queue and sets its serial, and entries with older serials are refused on the way
 * in. FrameQueue also drops stale pictures in `peek`.
 */
#include "Queues.h"

namespace orvel::vexom {

PacketQueue::PacketQueue() = default;

PacketQueue::~PacketQueue() {
    for (auto& e : entries_)
        av_packet_free(&e.packet);
    for (auto* p : spare_)
        av_packet_free(&p);
}

// Called under `m_`. End markers carry no packet and are skipped.
void PacketQueue::recycle(AVPacket* p) {
    if (!p)
        return;
    av_packet_unref(p);
    spare_.push_back(p);
}

void PacketQueue::put(AVPacket* packet, int serial) {
    std::lock_guard<std::mutex> lock(m_);
    // Late or aborted packets are unreferenced, so the caller's packet is empty either way.
    if (aborted_ || serial < serial_) {
        av_packet_unref(packet);
        return;
    }
    AVPacket* p = nullptr;
    // Spare structs from earlier gets are reused before any new allocation; if allocation fails,
    // the packet is dropped.
    if (!spare_.empty()) {
        p = spare_.back();
        spare_.pop_back();
    } else {
        p = av_packet_alloc();
        if (!p) {
            av_packet_unref(packet);
            return;
        }
    }
    av_packet_move_ref(p, packet);
    bytes_ += static_cast<size_t>(p->size);
    duration_ += p->duration;
    entries_.push_back({p, serial});
    cv_.notify_one();
}

void PacketQueue::putEnd(int serial) {
    std::lock_guard<std::mutex> lock(m_);
    if (aborted_ || serial < serial_)
        return;
    entries_.push_back({nullptr, serial});
    cv_.notify_one();
}

bool PacketQueue::get(AVPacket* packet, int& serial, bool& end) {
    {
        std::unique_lock<std::mutex> lock(m_);
        cv_.wait(lock, [&] { return aborted_ || !entries_.empty(); });
        // After an abort, entries still queued are never handed out.
        if (aborted_)
            return false;
        Entry e = entries_.front();
        entries_.pop_front();
        serial = e.serial;
        end = e.packet == nullptr;
        // `packet` is emptied first, so an end marker leaves it empty. The emptied struct goes
        // back to the spare list.
        av_packet_unref(packet);
        if (e.packet) {
            bytes_ -= static_cast<size_t>(e.packet->size);
            duration_ -= e.packet->duration;
            av_packet_move_ref(packet, e.packet);
            spare_.push_back(e.packet);
        }
    }
    // The callback runs outside the lock, so it can call `bytes()` or `count()` without
    // deadlocking on `m_`.
    if (onTake_)
        onTake_();
    return true;
}

void PacketQueue::flush(int serial) {
    std::lock_guard<std::mutex> lock(m_);
    for (auto& e : entries_)
        recycle(e.packet);
    entries_.clear();
    bytes_ = 0;
    duration_ = 0;
    // The serial is taken as given; later puts with a lower serial are dropped.
    serial_ = serial;
    cv_.notify_all();
}

void PacketQueue::abort() {
    std::lock_guard<std::mutex> lock(m_);
    aborted_ = true;
    cv_.notify_all();
}

size_t PacketQueue::bytes() const {
    std::lock_guard<std::mutex> lock(m_);
    return bytes_;
}

size_t PacketQueue::count() const {
    std::lock_guard<std::mutex> lock(m_);
    return entries_.size();
}

int64_t PacketQueue::duration() const {
    std::lock_guard<std::mutex> lock(m_);
    return duration_;
}

// ---------------------------------------------------------------------------------------------

FrameQueue::FrameQueue(size_t capacity) : items_(capacity) {
    // Every slot's AVFrame is allocated once here and reused for the queue's lifetime.
    for (auto& it : items_)
        it.frame = av_frame_alloc();
}

FrameQueue::~FrameQueue() {
    for (auto& it : items_)
        av_frame_free(&it.frame);
}

bool FrameQueue::push(AVFrame* frame, double time, double duration, int serial) {
    {
        std::unique_lock<std::mutex> lock(m_);
        // A writer also wakes when a flush raises serial_ past its picture's serial, so it never
        // blocks on a stale picture.
        room_.wait(lock, [&] { return aborted_ || serial < serial_ || count_ < items_.size(); });
        if (aborted_ || serial < serial_ || !items_[0].frame)
            return false;
        // The tail slot is at head plus count in the ring. Example: capacity 6, head 4, count 3
        // gives slot 1.
        Item& it = items_[(head_ + count_) % items_.size()];
        av_frame_unref(it.frame);
        av_frame_move_ref(it.frame, frame);
        it.time = time;
        it.duration = duration;
        it.serial = serial;
        ++count_;
    }
    // Called outside the lock, so the listener can peek without deadlocking.
    if (listener_)
        listener_();
    return true;
}

const FrameQueue::Item* FrameQueue::peek() {
    std::lock_guard<std::mutex> lock(m_);
    // Pictures of an older serial are discarded here and their slots freed, waking a writer
    // waiting for room.
    while (count_ > 0 && items_[head_].serial < serial_) {
        av_frame_unref(items_[head_].frame);
        head_ = (head_ + 1) % items_.size();
        --count_;
        room_.notify_all();
    }
    return count_ > 0 ? &items_[head_] : nullptr;
}

bool FrameQueue::pop(AVFrame* out, Item& meta) {
    std::lock_guard<std::mutex> lock(m_);
    if (count_ == 0)
        return false;
    Item& it = items_[head_];
    av_frame_unref(out);
    // Only the frame's contents move out; the slot's AVFrame stays allocated for the next push.
    av_frame_move_ref(out, it.frame);
    meta.time = it.time;
    meta.duration = it.duration;
    meta.serial = it.serial;
    head_ = (head_ + 1) % items_.size();
    --count_;
    room_.notify_all();
    return true;
}

void FrameQueue::flush(int serial) {
    {
        std::lock_guard<std::mutex> lock(m_);
        for (size_t i = 0; i < count_; ++i)
            av_frame_unref(items_[(head_ + i) % items_.size()].frame);
        head_ = count_ = 0;
        // The serial never goes backwards, even when flush is given an older one.
        serial_ = std::max(serial_, serial);
        room_.notify_all();
    }
    // The presenting thread is told to look again, since its queue is now empty.
    if (listener_)
        listener_();
}

void FrameQueue::abort() {
    std::lock_guard<std::mutex> lock(m_);
    aborted_ = true;
    room_.notify_all();
}

int FrameQueue::serial() const {
    std::lock_guard<std::mutex> lock(m_);
    return serial_;
}

size_t FrameQueue::size() const {
    std::lock_guard<std::mutex> lock(m_);
    return count_;
}

} // namespace orvel::vexom
