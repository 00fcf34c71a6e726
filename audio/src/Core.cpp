/*
 * Runs the library's process-wide machinery: a bounded event queue drained by a detached sync
 * thread, the CA-file option, and the singleton Core's channel and effect tables. Channels enter
 * through publish, which registers them, gives device channels to the mixer and starts the sync
 * thread. freeChannel tears a channel down, or defers to the sync thread when called from a thread
 * that processes the channel. replaceChain swaps a channel's chain atomically and deletes the old
 * one only once no processing thread can be inside it; otherwise it parks the old chain in the
 * channel's retired list.
 */
#include "Core.h"

#include "Net.h"

namespace orvel::audio {

// ---- events ----------------------------------------------------------------------------------
EventQueue::EventQueue() : cells_(new Cell[kSize]) {
    // Cell i starts with seq i, which marks it free for the push at position i; a pop later sets
    // it to pos + kSize, the position one lap ahead.
    for (size_t i = 0; i < kSize; ++i)
        cells_[i].seq.store(i, std::memory_order_relaxed);
}

bool EventQueue::push(const Event& e) {
    uint64_t pos = tail_.load(std::memory_order_relaxed);
    for (;;) {
        Cell& cell = cells_[pos % kSize];
        const uint64_t seq = cell.seq.load(std::memory_order_acquire);
        // diff 0 means the cell is free for this position; negative means it still holds an
        // unpopped event from the previous lap; positive means another producer already took this
        // position.
        const int64_t diff = static_cast<int64_t>(seq) - static_cast<int64_t>(pos);
        if (diff == 0) {
            // On failure compare_exchange_weak reloads pos, so the loop retries with the current
            // tail.
            if (tail_.compare_exchange_weak(pos, pos + 1, std::memory_order_relaxed)) {
                cell.event = e;
                // A seq of pos + 1 tells the consumer that the event is fully written.
                cell.seq.store(pos + 1, std::memory_order_release);
                return true;
            }
        } else if (diff < 0) {
            return false; // full
        } else {
            pos = tail_.load(std::memory_order_relaxed);
        }
    }
}

bool EventQueue::pop(Event& e) {
    const uint64_t pos = head_.load(std::memory_order_relaxed);
    Cell& cell = cells_[pos % kSize];
    const uint64_t seq = cell.seq.load(std::memory_order_acquire);
    // A filled cell has seq == pos + 1; an empty cell 5 still has seq 5, which is below 6, so the
    // queue reads as empty.
    if (static_cast<int64_t>(seq) - static_cast<int64_t>(pos + 1) < 0)
        return false;
    e = cell.event;
    cell.seq.store(pos + kSize, std::memory_order_release);
    // Only the single consumer touches head_, so a relaxed store is enough.
    head_.store(pos + 1, std::memory_order_relaxed);
    return true;
}

namespace {
thread_local bool tlsSyncThread = false;
thread_local Channel* tlsPuller = nullptr;
} // namespace

Channel*& currentPuller() {
    return tlsPuller;
}

uint32_t& creatingPlugin() {
    thread_local uint32_t plugin = 0;
    return plugin;
}

void SyncThread::start() {
    // call_once launches the thread on the first start only; it is detached and has no stop path.
    std::call_once(started_, [this] {
        std::thread([this] {
            tlsSyncThread = true;
            run();
        }).detach();
    });
}

void SyncThread::post(const Event& e) {
    // A full queue drops the event without counting it, so drain does not wait for an event that
    // will never be handled.
    if (queue_.push(e)) {
        posted_.fetch_add(1, std::memory_order_acq_rel);
        // One permit per event; run drains every queued event per wake, so surplus permits only
        // lead to an empty pass.
        ready_.release();
    }
}

bool SyncThread::onSyncThread() {
    return tlsSyncThread;
}

void SyncThread::drain(std::chrono::milliseconds timeout) {
    // Waiting from the sync thread would wait on itself.
    if (onSyncThread())
        return;
    // Only events posted before this point are awaited; on timeout the call returns even if some
    // are still unhandled.
    const uint64_t target = posted_.load(std::memory_order_acquire);
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (handled_.load(std::memory_order_acquire) < target &&
           std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::microseconds(200));
}

void SyncThread::run() {
    for (;;) {
        ready_.acquire();
        Event e;
        while (queue_.pop(e)) {
            try {
                Core::get().dispatch(e);
            } catch (...) {
                // A sync procedure's exception must not end the sync thread.
            }
            // Counted even when dispatch threw, so drain's count still reaches its target.
            handled_.fetch_add(1, std::memory_order_acq_rel);
        }
    }
}

// ---- configuration ---------------------------------------------------------------------------
std::string Config::initialCaFile() {
    const char* env = std::getenv("ORVEL_AUDIO_CA_FILE");
    return env ? env : "";
}

std::string Config::caFile() const {
    std::lock_guard<std::mutex> lock(caMutex_);
    return caFile_;
}

void Config::setCaFile(const std::string& path) {
    std::lock_guard<std::mutex> lock(caMutex_);
    caFile_ = path;
}

const char* Config::caFileText() {
    // Every text handed out stays valid: callers may keep the pointer while another thread
    // changes the option.
    static std::vector<std::unique_ptr<std::string>> kept;
    std::lock_guard<std::mutex> lock(caMutex_);
    if (caFile_.empty())
        return nullptr;
    // Each distinct path is stored once and reused, so the list grows only with the number of
    // different paths set.
    for (const auto& k : kept) {
        if (*k == caFile_)
            return k->c_str();
    }
    kept.push_back(std::make_unique<std::string>(caFile_));
    return kept.back()->c_str();
}

// ---- core ------------------------------------------------------------------------------------
Core& Core::get() {
    // Never destroyed: library threads may still run while the process exits.
    static Core* core = new Core();
    return *core;
}

std::shared_ptr<Channel> Core::find(uint32_t handle) {
    std::lock_guard<std::mutex> lock(tableMutex_);
    auto it = channels_.find(handle);
    // The returned shared_ptr keeps the channel alive after the lock is released, even if another
    // thread frees the handle.
    return it == channels_.end() ? nullptr : it->second;
}

std::shared_ptr<Channel> Core::findOrFail(uint32_t handle) {
    auto ch = find(handle);
    if (!ch)
        setError(OA_ERROR_HANDLE);
    return ch;
}

uint32_t Core::publish(std::shared_ptr<Channel> ch) {
    {
        std::lock_guard<std::mutex> lock(tableMutex_);
        channels_[ch->handle] = ch;
    }
    // Decode channels are pulled by the caller, never mixed.
    if (!ch->decode) {
        std::lock_guard<std::mutex> lock(deviceMutex);
        if (mixer)
            mixer->add(ch.get());
    }
    syncs.start();
    setError(OA_OK);
    return ch->handle;
}

std::vector<std::shared_ptr<Channel>> Core::snapshot() {
    std::lock_guard<std::mutex> lock(tableMutex_);
    std::vector<std::shared_ptr<Channel>> out;
    out.reserve(channels_.size());
    for (auto& [h, ch] : channels_)
        out.push_back(ch);
    return out;
}

size_t Core::channelCount() {
    std::lock_guard<std::mutex> lock(tableMutex_);
    return channels_.size();
}

bool Core::freeChannel(uint32_t handle) {
    std::shared_ptr<Channel> ch = find(handle);
    if (!ch)
        return failWith(OA_ERROR_HANDLE, false);
    // Where waiting for the processing threads would wait for ourselves, the free is done
    // on the sync thread instead.
    if (Mixer::onMixerThread() || Feeder::onFeederThread() || currentPuller() == ch.get()) {
        // Stopping now ends processing; the handle stays findable until the sync thread's
        // freeChannel call runs.
        ch->state.store(kStopped);
        syncs.post(Event{kEventFree, handle, 0});
        setError(OA_OK);
        return true;
    }
    // Of two concurrent frees of the same channel, only the first tears it down; the other reports
    // a bad handle.
    if (ch->dead.exchange(true))
        return failWith(OA_ERROR_HANDLE, false);
    {
        std::lock_guard<std::mutex> lock(tableMutex_);
        channels_.erase(handle);
        // Effect handles registered on the channel die with it.
        for (auto it = fx_.begin(); it != fx_.end();) {
            if (it->second.first == handle)
                it = fx_.erase(it);
            else
                ++it;
        }
    }
    ch->state.store(kStopped);
    if (!ch->decode) {
        std::lock_guard<std::mutex> lock(deviceMutex);
        if (mixer)
            mixer->remove(ch.get());
    }
    // The source and the user callbacks are released only after the feeder and any puller have
    // left the channel.
    while (ch->feeding.load() != 0 || ch->pulling.load() != 0)
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    if (ch->net)
        ch->net->stop();
    if (ch->isUser && ch->user.hasFuncs && ch->user.funcs.free)
        ch->user.funcs.free(ch->user.inst);
    {
        std::lock_guard<std::mutex> lock(ch->sourceMutex);
        ch->source.reset();
    }
    setError(OA_OK);
    return true;
}

void Core::addFx(uint32_t handle, uint32_t channel, std::shared_ptr<ChainEntry> entry) {
    std::lock_guard<std::mutex> lock(tableMutex_);
    fx_[handle] = {channel, std::move(entry)};
}

std::shared_ptr<ChainEntry> Core::findFx(uint32_t handle, uint32_t* channel) {
    std::lock_guard<std::mutex> lock(tableMutex_);
    auto it = fx_.find(handle);
    if (it == fx_.end())
        return nullptr;
    if (channel)
        *channel = it->second.first;
    return it->second.second;
}

void Core::dropFx(uint32_t handle) {
    std::lock_guard<std::mutex> lock(tableMutex_);
    fx_.erase(handle);
}

void Core::waitChainIdle(Channel& ch) {
    if (ch.decode) {
        // The pulling thread is the one inside the chain, so waiting would deadlock.
        if (currentPuller() == &ch)
            return;
        while (ch.pulling.load() != 0)
            std::this_thread::sleep_for(std::chrono::microseconds(100));
        return;
    }
    if (Mixer::onMixerThread())
        return;
    Mixer* m = activeMixer.load();
    if (m)
        m->waitCycle();
}

void Core::replaceChain(Channel& ch, std::unique_ptr<Chain> next) {
    // Processing that loads the chain after this swap sees the new one; only a cycle already
    // running can still hold the old one.
    Chain* old = ch.chain.exchange(next.release(), std::memory_order_acq_rel);
    // Waiting is impossible on the thread that is running this channel's chain, for example from a
    // hook.
    const bool canWait = !(ch.decode ? currentPuller() == &ch : Mixer::onMixerThread());
    if (canWait) {
        waitChainIdle(ch);
        delete old;
        std::lock_guard<std::mutex> lock(ch.ctrlMutex);
        ch.retired.clear(); // chains retired from inside a hook are unused by now too
    } else if (old) {
        std::lock_guard<std::mutex> lock(ch.ctrlMutex);
        // A parked chain is deleted by a later replaceChain that is able to wait.
        ch.retired.emplace_back(old);
    }
}

void fireSyncsNow(Channel& ch, uint32_t type, uint32_t data, int which) {
    std::vector<SyncEntry> calls;
    {
        std::lock_guard<std::mutex> lock(ch.ctrlMutex);
        for (auto it = ch.syncs.begin(); it != ch.syncs.end();) {
            // which 0 accepts any sync, 1 only mix-time ones, 2 only the rest; an attribute sync
            // with param 0 matches every attribute, otherwise only the one in data.
            const bool match = it->type == type && (which == 0 || (which == 1) == it->mixtime) &&
                               (type != OA_SYNC_ATTRIB || it->param == 0 || it->param == data);
            if (match) {
                calls.push_back(*it);
                // One-shot syncs are removed under the lock, so two threads firing at once cannot
                // both call them.
                if (it->once) {
                    it = ch.syncs.erase(it);
                    continue;
                }
            }
            ++it;
        }
    }
    // Procs run after the lock is released, so a proc can add or remove syncs on this channel
    // without deadlocking on ctrlMutex.
    for (const auto& s : calls)
        s.proc(s.handle, ch.handle, data, s.user);
}

void Core::dispatch(const Event& e) {
    if (e.type == kEventFree) {
        freeChannel(e.channel);
        return;
    }
    std::shared_ptr<Channel> ch = find(e.channel);
    // The channel was freed after the event was posted; the event is dropped.
    if (!ch)
        return;
    if (e.type == kEventStopped) {
        if (ch->flags.load() & OA_STREAM_AUTOFREE)
            freeChannel(e.channel);
        return;
    }
    fireSyncsNow(*ch, e.type, e.data, e.type == kEventAttrib ? 2 : 0);
    // Auto-free happens after the end syncs have fired, so their procs still see a valid handle.
    if (e.type == kEventEnd && (ch->flags.load() & OA_STREAM_AUTOFREE))
        freeChannel(e.channel);
}

} // namespace orvel::audio
