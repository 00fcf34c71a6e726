// The update thread keeps each playing channel's ring topped up: library-decoded sources under
// the channel's source lock, user streams through their procedure with no lock held (data that
// arrives after a seek is dropped).
#include "Core.h"

namespace orvel::audio {

namespace {
thread_local bool tlsFeeder = false;
}

bool Feeder::onFeederThread() {
    return tlsFeeder;
}

void Feeder::start() {
    stop_.store(false);
    thread_ = std::thread([this] {
        tlsFeeder = true;
        run();
    });
}

void Feeder::stop() {
    stop_.store(true);
    wake_.release();
    if (thread_.joinable())
        thread_.join();
}

void Feeder::run() {
    while (!stop_.load()) {
        const uint32_t period = std::max<uint32_t>(5, Core::get().config.updateMs.load());
        (void)wake_.try_acquire_for(std::chrono::milliseconds(period));
        if (stop_.load())
            break;
        runOnce();
    }
}

void Feeder::runOnce() {
    for (auto& ch : Core::get().snapshot()) {
        if (ch->decode || ch->ringFed || ch->state.load() != kPlaying)
            continue;
        ch->feeding.store(1);
        if (!ch->dead.load())
            fill(*ch, ch->ring.capacity());
        ch->feeding.store(0);
    }
}

void Feeder::fill(Channel& ch, size_t maxFrames) {
    const uint32_t fb = ch.format.frameBytes();
    thread_local std::vector<uint8_t> tmp;
    if (ch.isUser) {
        if (ch.ring.ended.load())
            return;
        const uint32_t serial = ch.seekSerial.load();
        size_t room = std::min(ch.ring.space(), maxFrames);
        // Ask in pieces of about an update period so a procedure is not asked for seconds at once.
        const size_t piece = std::max<size_t>(256, static_cast<size_t>(ch.format.freq) *
                                                       Core::get().config.updateMs.load() / 1000);
        room = std::min(room, piece);
        if (room == 0)
            return;
        tmp.resize(room * fb);
        uint32_t r = static_cast<uint32_t>(room * fb);
        if (ch.user.proc) // no procedure: a silent stream
            r = ch.user.proc(ch.handle, tmp.data(), r, ch.user.user);
        else
            std::memset(tmp.data(), 0, r);
        const bool end = (r & OA_STREAMPROC_END) != 0;
        const uint32_t bytes =
            std::min<uint32_t>(r & ~OA_STREAMPROC_END, static_cast<uint32_t>(room * fb));
        std::lock_guard<std::mutex> lock(ch.sourceMutex);
        if (ch.seekSerial.load() != serial)
            return;
        ch.ring.write(tmp.data(), bytes / fb);
        if (end)
            ch.ring.ended.store(true, std::memory_order_release);
        return;
    }
    std::lock_guard<std::mutex> lock(ch.sourceMutex);
    if (!ch.source || ch.ring.ended.load())
        return;
    size_t room = std::min(ch.ring.space(), maxFrames);
    while (room > 0) {
        const size_t chunk = std::min<size_t>(room, 4096);
        tmp.resize(chunk * fb);
        bool ended = false;
        const size_t n = ch.source->read(tmp.data(), chunk, ended);
        ch.ring.write(tmp.data(), n);
        room -= n;
        if (ended || n == 0) {
            ch.ring.ended.store(true, std::memory_order_release);
            break;
        }
    }
}

} // namespace orvel::audio
