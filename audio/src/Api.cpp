// The C functions: argument checks and handle look-ups around the library's internals. No C++
// exception leaves this file.
#include "Core.h"
#include "Net.h"

#include <new>

using namespace orvel::audio;

namespace {

template <class T, class F> T guarded(T onError, F&& f) {
    try {
        return f();
    } catch (const std::bad_alloc&) {
        return failWith(OA_ERROR_MEM, onError);
    } catch (...) {
        return failWith(OA_ERROR_UNKNOWN, onError);
    }
}

// Runs `f` with the channel of `handle` (OA_ERROR_HANDLE and `onError` when there is none).
template <class T, class F> T withChannel(uint32_t handle, T onError, F&& f) {
    return guarded<T>(onError, [&]() -> T {
        auto ch = Core::get().findOrFail(handle);
        if (!ch)
            return onError;
        return f(ch);
    });
}

template <class T> T ok(T v) {
    setError(OA_OK);
    return v;
}

size_t ringFrames(const Format& f) {
    Config& c = Core::get().config;
    const uint32_t ms = std::max<uint32_t>(c.bufferMs.load(), 3 * c.updateMs.load() + 100);
    return static_cast<size_t>(f.freq) * ms / 1000 + 1024;
}

// Prepares the ring and history a playing channel needs.
bool prepareForDevice(Channel& ch) {
    Core& core = Core::get();
    if (ch.decode)
        return true;
    std::lock_guard<std::mutex> lock(core.deviceMutex);
    if (!core.mixer)
        return failWith(OA_ERROR_INIT, false);
    if (!ch.ring.allocated())
        ch.ring.allocate(ringFrames(ch.format), ch.format.frameBytes());
    const uint32_t latency = core.mixer->latencyFrames.load();
    const double ratio = static_cast<double>(ch.format.freq) / core.mixer->rate();
    ch.historyFrames = static_cast<size_t>((latency + 2048) * std::max(1.0, ratio) * 2) + 4096;
    ch.history.reset(new std::atomic<float>[ch.historyFrames * ch.format.chans]);
    for (size_t i = 0; i < ch.historyFrames * ch.format.chans; ++i)
        ch.history[i].store(0.0f, std::memory_order_relaxed);
    return true;
}

struct AddonFile {
    std::string name;
    bool closed = false;
};

} // namespace

struct OA_ADDON_FILE {
    AddonFile f;
};

namespace {

OA_CHANNEL tryAddons(const char* path, uint32_t flags) {
    Core& core = Core::get();
    std::vector<std::pair<uint32_t, const OA_ADDON*>> addons;
    {
        std::lock_guard<std::mutex> lock(core.pluginMutex);
        for (auto& p : core.plugins)
            addons.emplace_back(p.handle, p.addon);
    }
    for (const auto& [handle, a] : addons) {
        if (!a->streamCreate)
            continue;
        OA_ADDON_FILE file{AddonFile{path, false}};
        const uint32_t previous = creatingPlugin();
        creatingPlugin() = handle;
        const OA_CHANNEL h = a->streamCreate(&file, flags);
        creatingPlugin() = previous;
        if (h)
            return ok(h);
    }
    return 0;
}

OA_CHANNEL createFileStream(bool mem, const void* file, uint64_t offset, uint64_t length,
                            uint32_t flags) {
    Core& core = Core::get();
    if (!file)
        return failWith(OA_ERROR_FILEOPEN, 0u);
    if (!(flags & OA_STREAM_DECODE) && !core.activeMixer.load())
        return failWith(OA_ERROR_INIT, 0u);
    int error = OA_OK;
    std::unique_ptr<ByteInput> input;
    std::string name;
    if (mem) {
        if (length == 0)
            return failWith(OA_ERROR_FILEFORM, 0u);
        input = openMemoryInput(static_cast<const uint8_t*>(file) + offset, length);
        name = "memory";
    } else {
        name = static_cast<const char*>(file);
        input = openFileInput(name.c_str(), offset, length, error);
        if (!input)
            return failWith(error, 0u);
    }
    ProbeResult probe;
    auto src =
        FfmpegSource::open(std::move(input), name, (flags & OA_SAMPLE_FLOAT) != 0, error, &probe);
    // Files with pictures go to the add-ons first (the video add-on shows them); files FFmpeg
    // cannot read at all are offered to them afterwards.
    if (!mem && (probe.hasVideo || !src)) {
        if (const OA_CHANNEL h = tryAddons(name.c_str(), flags))
            return h;
    }
    if (!src)
        return failWith(error ? error : OA_ERROR_FILEFORM, 0u);
    auto ch = std::make_shared<Channel>(
        core.newHandle(), src->format(),
        flags & (OA_STREAM_DECODE | OA_SAMPLE_FLOAT | OA_STREAM_AUTOFREE));
    ch->ctype = src->ctype();
    ch->filename = mem ? std::string() : name;
    ch->source = std::move(src);
    if (!prepareForDevice(*ch))
        return 0;
    return core.publish(std::move(ch));
}

OA_CHANNEL createUserStream(uint32_t freq, uint32_t chans, uint32_t flags, OA_STREAMPROC proc,
                            void* user, const OA_ADDON_FUNCTIONS* funcs, void* inst,
                            uint32_t plugin) {
    Core& core = Core::get();
    if (freq < kMinRate || freq > kMaxRate)
        return failWith(OA_ERROR_FREQ, 0u);
    if (chans == 0 || chans > kMaxChannels)
        return failWith(OA_ERROR_ILLPARAM, 0u);
    if (!(flags & OA_STREAM_DECODE) && !core.activeMixer.load())
        return failWith(OA_ERROR_INIT, 0u);
    Format f{freq, chans, (flags & OA_SAMPLE_FLOAT) != 0};
    auto ch = std::make_shared<Channel>(
        core.newHandle(), f, flags & (OA_STREAM_DECODE | OA_SAMPLE_FLOAT | OA_STREAM_AUTOFREE));
    if (proc == OA_STREAMPROC_PUSH) {
        ch->ringFed = true;
        ch->isPush = true;
        // Pushed data waits here; ten seconds of it at least.
        ch->ring.allocate(std::max<size_t>(static_cast<size_t>(freq) * 10, 65536), f.frameBytes());
    } else {
        ch->isUser = true;
        ch->user.proc = proc;
        ch->user.user = user;
        ch->user.plugin = plugin;
        if (funcs) {
            std::memcpy(&ch->user.funcs, funcs,
                        std::min<size_t>(funcs->size, sizeof(OA_ADDON_FUNCTIONS)));
            ch->user.hasFuncs = true;
            ch->user.inst = inst;
            if (funcs->getInfo) {
                OA_CHANNELINFO info{freq, chans, flags, OA_CTYPE_STREAM, 0, plugin, nullptr};
                funcs->getInfo(inst, &info);
                ch->ctype = info.ctype;
            }
        }
    }
    if (!prepareForDevice(*ch))
        return 0;
    return core.publish(std::move(ch));
}

bool linkedDo(Channel& ch, const std::function<bool(Channel&)>& action) {
    const bool r = action(ch);
    std::vector<uint32_t> links;
    {
        std::lock_guard<std::mutex> lock(ch.ctrlMutex);
        links = ch.links;
    }
    const int err = lastError();
    for (uint32_t h : links) {
        if (auto other = Core::get().find(h))
            action(*other);
    }
    setError(err);
    return r;
}

} // namespace

extern "C" {

OA_API uint32_t OA_GetVersion(void) {
    return OA_VERSION;
}
OA_API uint32_t OA_FXGetVersion(void) {
    return OA_FX_VERSION;
}
OA_API int OA_ErrorGetCode(void) {
    return lastError();
}

OA_API OA_BOOL OA_Init(int device, uint32_t freq, uint32_t flags, void*, const void*) {
    return guarded<OA_BOOL>(0, [&]() -> OA_BOOL {
        Core& core = Core::get();
        std::unique_lock<std::mutex> lock(core.deviceMutex);
        if (core.mixer)
            return failWith(OA_ERROR_ALREADY, 0);
        if (freq == 0)
            freq = 44100;
        if (freq < 8000 || freq > 192000)
            return failWith(OA_ERROR_FREQ, 0);
        if (device < -1)
            return failWith(OA_ERROR_DEVICE, 0);
        if ((flags & OA_DEVICE_MANUAL) && device != OA_DEVICE_NOSOUND)
            return failWith(OA_ERROR_ILLPARAM, 0);
        auto mixer = std::make_unique<Mixer>(freq);
        std::unique_ptr<Output> out;
        if (device == OA_DEVICE_NOSOUND) {
            out = openNoSound(*mixer, (flags & OA_DEVICE_MANUAL) != 0);
        } else {
            int error = OA_OK;
            out = openSdl(*mixer, device == -1 ? -1 : device - 1, error);
            if (!out)
                return failWith(error, 0);
        }
        core.device = device;
        core.initFlags = flags;
        core.mixer = std::move(mixer);
        core.output = std::move(out);
        core.activeMixer.store(core.mixer.get());
        if (!core.output->manual())
            core.feeder.start();
        core.syncs.start();
        return ok(1);
    });
}

OA_API OA_BOOL OA_Free(void) {
    return guarded<OA_BOOL>(0, [&]() -> OA_BOOL {
        Core& core = Core::get();
        std::unique_ptr<Output> output;
        {
            std::lock_guard<std::mutex> lock(core.deviceMutex);
            if (!core.mixer)
                return failWith(OA_ERROR_INIT, 0);
            output = std::move(core.output);
        }
        // Closed outside the lock: a hook still running in the last mixing cycle may call us.
        output.reset(); // no more mixing after this
        core.feeder.stop();
        for (auto& ch : core.snapshot())
            core.freeChannel(ch->handle);
        std::lock_guard<std::mutex> lock(core.deviceMutex);
        core.activeMixer.store(nullptr);
        core.mixer.reset();
        core.device = -2;
        return ok(1);
    });
}

OA_API OA_BOOL OA_GetDeviceInfo(uint32_t device, OA_DEVICEINFO* info) {
    return guarded<OA_BOOL>(0, [&]() -> OA_BOOL {
        if (!info)
            return failWith(OA_ERROR_ILLPARAM, 0);
        Core& core = Core::get();
        // Names live as long as the library: keep every one handed out.
        static std::mutex namesMutex;
        static std::vector<std::unique_ptr<std::string>> names;
        std::lock_guard<std::mutex> lock(namesMutex);
        auto keep = [&](const std::string& s) {
            for (auto& n : names) {
                if (*n == s)
                    return n->c_str();
            }
            names.push_back(std::make_unique<std::string>(s));
            return names.back()->c_str();
        };
        if (device == 0) {
            info->name = "No sound";
            info->driver = "nosound";
            info->flags = OA_DEVICE_ENABLED | (core.device == 0 ? OA_DEVICE_INIT : 0u);
            return ok(1);
        }
        std::string name;
        bool isDefault = false;
        if (!sdlDeviceName(static_cast<int>(device) - 1, name, isDefault))
            return failWith(OA_ERROR_DEVICE, 0);
        info->name = keep(name);
        info->driver = keep(std::string("sdl"));
        info->flags = OA_DEVICE_ENABLED | (isDefault ? OA_DEVICE_DEFAULT : 0u) |
                      (core.device == static_cast<int>(device) ? OA_DEVICE_INIT : 0u);
        return ok(1);
    });
}

OA_API OA_BOOL OA_GetInfo(OA_INFO* info) {
    return guarded<OA_BOOL>(0, [&]() -> OA_BOOL {
        Core& core = Core::get();
        if (!info)
            return failWith(OA_ERROR_ILLPARAM, 0);
        std::lock_guard<std::mutex> lock(core.deviceMutex);
        if (!core.mixer || !core.output)
            return failWith(OA_ERROR_INIT, 0);
        info->flags = OA_INFO_EMULATED;
        info->minrate = kMinRate;
        info->maxrate = kMaxRate;
        constexpr uint32_t kMaxStreams = 1024;
        const size_t used = core.channelCount();
        info->freestreams = used >= kMaxStreams ? 0 : kMaxStreams - static_cast<uint32_t>(used);
        info->latency = core.output->latencyMs();
        info->initflags = core.initFlags;
        info->speakers = 2;
        info->freq = core.mixer->rate();
        info->minbuf = 10;
        return ok(1);
    });
}

OA_API OA_BOOL OA_SetConfig(uint32_t option, uint32_t value) {
    Config& c = Core::get().config;
    switch (option) {
    case OA_CONFIG_BUFFER:
        c.bufferMs.store(std::clamp<uint32_t>(value, 10, 5000));
        break;
    case OA_CONFIG_UPDATEPERIOD:
        c.updateMs.store(std::clamp<uint32_t>(value, 5, 500));
        break;
    case OA_CONFIG_NET_TIMEOUT:
        c.netTimeoutMs.store(std::clamp<uint32_t>(value, 100, 600000));
        break;
    case OA_CONFIG_NET_BUFFER:
        c.netBufferMs.store(std::clamp<uint32_t>(value, 100, 60000));
        break;
    case OA_CONFIG_NET_PREBUF:
        c.netPrebuf.store(std::min<uint32_t>(value, 100));
        break;
    default:
        return failWith(OA_ERROR_ILLTYPE, 0);
    }
    return ok(1);
}

OA_API uint32_t OA_GetConfig(uint32_t option) {
    Config& c = Core::get().config;
    switch (option) {
    case OA_CONFIG_BUFFER:
        return ok(c.bufferMs.load());
    case OA_CONFIG_UPDATEPERIOD:
        return ok(c.updateMs.load());
    case OA_CONFIG_NET_TIMEOUT:
        return ok(c.netTimeoutMs.load());
    case OA_CONFIG_NET_BUFFER:
        return ok(c.netBufferMs.load());
    case OA_CONFIG_NET_PREBUF:
        return ok(c.netPrebuf.load());
    default:
        return failWith(OA_ERROR_ILLTYPE, 0xFFFFFFFFu);
    }
}

OA_API OA_BOOL OA_DeviceRender(float* out, uint32_t frames) {
    return guarded<OA_BOOL>(0, [&]() -> OA_BOOL {
        Core& core = Core::get();
        Mixer* mixer = nullptr;
        {
            std::lock_guard<std::mutex> lock(core.deviceMutex);
            if (!core.mixer || !core.output)
                return failWith(OA_ERROR_INIT, 0);
            if (!core.output->manual())
                return failWith(OA_ERROR_NOTAVAIL, 0);
            mixer = core.mixer.get();
        }
        uint32_t done = 0;
        while (done < frames) {
            // Top up like the update thread would, one update period at a time.
            const uint32_t period =
                std::max<uint32_t>(1, mixer->rate() * core.config.updateMs.load() / 1000);
            const uint32_t n = std::min(period, frames - done);
            core.feeder.runOnce();
            mixer->mix(out ? out + static_cast<size_t>(done) * 2 : nullptr, n);
            done += n;
        }
        core.syncs.drain(std::chrono::seconds(5));
        return ok(1);
    });
}

// ---- streams --------------------------------------------------------------------------------

OA_API OA_CHANNEL OA_StreamCreateFile(OA_BOOL mem, const void* file, uint64_t offset,
                                      uint64_t length, uint32_t flags) {
    return guarded<OA_CHANNEL>(
        0, [&] { return createFileStream(mem != 0, file, offset, length, flags); });
}

OA_API OA_CHANNEL OA_StreamCreateURL(const char* url, uint32_t offset, uint32_t flags,
                                     OA_DOWNLOADPROC proc, void* user) {
    return guarded<OA_CHANNEL>(0, [&]() -> OA_CHANNEL {
        Core& core = Core::get();
        if (!url)
            return failWith(OA_ERROR_FILEOPEN, 0u);
        if (!(flags & OA_STREAM_DECODE) && !core.activeMixer.load())
            return failWith(OA_ERROR_INIT, 0u);
        int error = OA_OK;
        auto net = NetStream::open(url, offset, (flags & OA_SAMPLE_FLOAT) != 0,
                                   (flags & OA_STREAM_STATUS) != 0, proc, user, error);
        if (!net)
            return failWith(error, 0u);
        auto ch = std::make_shared<Channel>(
            core.newHandle(), net->format(),
            flags & (OA_STREAM_DECODE | OA_SAMPLE_FLOAT | OA_STREAM_AUTOFREE | OA_STREAM_STATUS));
        ch->ctype = OA_CTYPE_STREAM_URL;
        ch->filename = url;
        ch->ringFed = true;
        ch->net = net;
        const size_t frames = static_cast<size_t>(net->format().freq) *
                                  std::max<uint32_t>(core.config.bufferMs.load(), 500) / 1000 +
                              4096;
        ch->ring.allocate(frames, net->format().frameBytes());
        if (!prepareForDevice(*ch)) {
            net->stop();
            return 0u;
        }
        net->startDecoding(ch.get(), &ch->ring, ch->handle);
        return core.publish(std::move(ch));
    });
}

OA_API OA_CHANNEL OA_StreamCreate(uint32_t freq, uint32_t chans, uint32_t flags, OA_STREAMPROC proc,
                                  void* user) {
    return guarded<OA_CHANNEL>(
        0, [&] { return createUserStream(freq, chans, flags, proc, user, nullptr, nullptr, 0); });
}

OA_API int32_t OA_StreamPutData(OA_CHANNEL handle, const void* buffer, uint32_t length) {
    return withChannel<int32_t>(handle, -1, [&](std::shared_ptr<Channel>& ch) -> int32_t {
        if (!ch->isPush)
            return failWith(OA_ERROR_NOTAVAIL, -1);
        const bool end = (length & OA_STREAMPROC_END) != 0;
        const uint32_t bytes = length & ~OA_STREAMPROC_END;
        const uint32_t fb = ch->format.frameBytes();
        if (bytes % fb != 0 || (bytes > 0 && !buffer))
            return failWith(OA_ERROR_ILLPARAM, -1);
        std::lock_guard<std::mutex> lock(ch->pushMutex);
        if (ch->ring.ended.load() && bytes > 0)
            return failWith(OA_ERROR_ENDED, -1);
        const auto* p = static_cast<const uint8_t*>(buffer);
        size_t left = bytes / fb;
        // Waits (bounded) for room while the reader catches up.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        while (left > 0) {
            const size_t n = ch->ring.write(p, left);
            p += n * fb;
            left -= n;
            if (left == 0)
                break;
            if (std::chrono::steady_clock::now() > deadline || ch->dead.load())
                return failWith(OA_ERROR_MEM, -1);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        if (end)
            ch->ring.ended.store(true, std::memory_order_release);
        return ok(static_cast<int32_t>(std::min<size_t>(ch->ring.available() * fb, INT32_MAX)));
    });
}

OA_API OA_BOOL OA_StreamFree(OA_CHANNEL handle) {
    return guarded<OA_BOOL>(0, [&] { return Core::get().freeChannel(handle) ? 1 : 0; });
}

OA_API int64_t OA_StreamGetFilePosition(OA_CHANNEL handle, uint32_t mode) {
    return withChannel<int64_t>(handle, -1, [&](std::shared_ptr<Channel>& ch) -> int64_t {
        if (mode > OA_FILEPOS_END)
            return failWith(OA_ERROR_ILLTYPE, -1);
        if (ch->net)
            return ch->net->filePosition(mode);
        std::lock_guard<std::mutex> lock(ch->sourceMutex);
        if (!ch->source)
            return failWith(OA_ERROR_NOTFILE, -1);
        const int64_t r = ch->source->filePosition(mode);
        if (r >= 0)
            setError(OA_OK);
        return r;
    });
}

// ---- channels ---------------------------------------------------------------------------------

OA_API OA_BOOL OA_ChannelPlay(OA_CHANNEL handle, OA_BOOL restart) {
    return withChannel<OA_BOOL>(handle, 0, [&](std::shared_ptr<Channel>& ch) -> OA_BOOL {
        const bool r = linkedDo(*ch, [&](Channel& c) { return channelPlay(c, restart != 0); });
        if (r)
            setError(OA_OK);
        return r ? 1 : 0;
    });
}

OA_API OA_BOOL OA_ChannelPause(OA_CHANNEL handle) {
    return withChannel<OA_BOOL>(handle, 0, [&](std::shared_ptr<Channel>& ch) -> OA_BOOL {
        const bool r = linkedDo(*ch, [](Channel& c) {
            if (c.decode)
                return failWith(OA_ERROR_DECODE, false);
            int expected = kPlaying;
            if (!c.state.compare_exchange_strong(expected, kPaused))
                return failWith(expected == kPaused ? OA_ERROR_ALREADY : OA_ERROR_NOPLAY, false);
            return true;
        });
        if (r)
            setError(OA_OK);
        return r ? 1 : 0;
    });
}

OA_API OA_BOOL OA_ChannelStop(OA_CHANNEL handle) {
    return withChannel<OA_BOOL>(handle, 0, [&](std::shared_ptr<Channel>& ch) -> OA_BOOL {
        linkedDo(*ch, [](Channel& c) {
            const int was = c.state.exchange(kStopped);
            if (was != kStopped && (c.flags.load() & OA_STREAM_AUTOFREE))
                Core::get().syncs.post(Event{kEventFree, c.handle, 0});
            return true;
        });
        return ok(1);
    });
}

OA_API uint32_t OA_ChannelIsActive(OA_CHANNEL handle) {
    auto ch = Core::get().findOrFail(handle);
    if (!ch)
        return OA_ACTIVE_STOPPED;
    setError(OA_OK);
    if (ch->decode)
        return ch->ended.load() ? OA_ACTIVE_STOPPED : OA_ACTIVE_PLAYING;
    const int s = ch->state.load();
    if (s == kPlaying && ch->stalled.load())
        return OA_ACTIVE_STALLED;
    return static_cast<uint32_t>(s);
}

OA_API OA_BOOL OA_ChannelGetInfo(OA_CHANNEL handle, OA_CHANNELINFO* info) {
    auto ch = Core::get().findOrFail(handle);
    if (!ch)
        return 0;
    if (!info)
        return failWith(OA_ERROR_ILLPARAM, 0);
    info->freq = ch->format.freq;
    info->chans = ch->format.chans;
    info->flags = ch->flags.load();
    info->ctype = ch->ctype;
    {
        std::lock_guard<std::mutex> lock(ch->sourceMutex);
        info->origres = ch->source ? ch->source->originalBits() : 0;
    }
    info->plugin = ch->user.plugin;
    info->filename = ch->filename.empty() ? nullptr : ch->filename.c_str();
    return ok(1);
}

OA_API const char* OA_ChannelGetTags(OA_CHANNEL handle, uint32_t tags) {
    auto ch = Core::get().findOrFail(handle);
    if (!ch)
        return nullptr;
    if (ch->net) {
        const char* t = ch->net->tags(tags);
        if (t)
            return ok(t);
    }
    return failWith(OA_ERROR_NOTAVAIL, static_cast<const char*>(nullptr));
}

OA_API uint32_t OA_ChannelFlags(OA_CHANNEL handle, uint32_t flags, uint32_t mask) {
    auto ch = Core::get().findOrFail(handle);
    if (!ch)
        return 0xFFFFFFFFu;
    const uint32_t changeable = mask & OA_STREAM_AUTOFREE;
    uint32_t cur = ch->flags.load();
    while (!ch->flags.compare_exchange_weak(cur, (cur & ~changeable) | (flags & changeable))) {
    }
    return ok(ch->flags.load());
}

OA_API int64_t OA_ChannelGetLength(OA_CHANNEL handle, uint32_t mode) {
    return withChannel<int64_t>(handle, -1, [&](std::shared_ptr<Channel>& ch) -> int64_t {
        if (mode != OA_POS_BYTE)
            return failWith(OA_ERROR_NOTAVAIL, -1);
        const int64_t frames = ch->lengthFrames();
        if (frames < 0)
            return failWith(OA_ERROR_NOTAVAIL, -1);
        return ok(frames * ch->format.frameBytes());
    });
}

OA_API int64_t OA_ChannelGetPosition(OA_CHANNEL handle, uint32_t mode) {
    auto ch = Core::get().findOrFail(handle);
    if (!ch)
        return -1;
    if (mode != OA_POS_BYTE)
        return failWith(OA_ERROR_NOTAVAIL, -1);
    const int64_t fb = ch->format.frameBytes();
    const int64_t pos = ch->decode ? ch->procPos.load() : ch->heardPos.load();
    if (ch->isUser && ch->user.hasFuncs && ch->user.funcs.getPosition) {
        setError(OA_OK);
        return ch->user.funcs.getPosition(ch->user.inst, pos * fb, mode);
    }
    return ok(pos * fb);
}

OA_API OA_BOOL OA_ChannelSetPosition(OA_CHANNEL handle, uint64_t pos, uint32_t mode) {
    return withChannel<OA_BOOL>(handle, 0, [&](std::shared_ptr<Channel>& ch) -> OA_BOOL {
        if (mode != OA_POS_BYTE)
            return failWith(OA_ERROR_NOTAVAIL, 0);
        if (pos > static_cast<uint64_t>(INT64_MAX))
            return failWith(OA_ERROR_POSITION, 0);
        const int64_t frame = static_cast<int64_t>(pos) / ch->format.frameBytes();
        if (!channelSeek(*ch, frame))
            return 0;
        return ok(1);
    });
}

OA_API double OA_ChannelBytes2Seconds(OA_CHANNEL handle, int64_t pos) {
    auto ch = Core::get().findOrFail(handle);
    if (!ch)
        return -1;
    if (pos < 0)
        return failWith(OA_ERROR_ILLPARAM, -1.0);
    return ok(static_cast<double>(pos) /
              (static_cast<double>(ch->format.freq) * ch->format.frameBytes()));
}

OA_API int64_t OA_ChannelSeconds2Bytes(OA_CHANNEL handle, double seconds) {
    auto ch = Core::get().findOrFail(handle);
    if (!ch)
        return -1;
    if (!(seconds >= 0) || seconds > 1e9)
        return failWith(OA_ERROR_ILLPARAM, static_cast<int64_t>(-1));
    return ok(static_cast<int64_t>(seconds * ch->format.freq) * ch->format.frameBytes());
}

OA_API OA_BOOL OA_ChannelSetAttribute(OA_CHANNEL handle, uint32_t attrib, float value) {
    return withChannel<OA_BOOL>(handle, 0, [&](std::shared_ptr<Channel>& ch) -> OA_BOOL {
        const int a = attrIndex(attrib);
        if (a < 0)
            return failWith(OA_ERROR_ILLTYPE, 0);
        if (!std::isfinite(value))
            return failWith(OA_ERROR_ILLPARAM, 0);
        if (a == 0) {
            if (value == 0)
                value = static_cast<float>(ch->format.freq); // 0: the native rate
            value = std::clamp(value, 100.0f, static_cast<float>(kMaxRate) * 4);
        } else if (a == 1) {
            value = std::clamp(value, 0.0f, 1.0f);
        } else {
            value = std::clamp(value, -1.0f, 1.0f);
        }
        ch->attrBox[a].store(AttrRequest{value, 0, ch->attrSerial.fetch_add(1), 0});
        ch->published[a].store(value);
        ch->sliding[a].store(false);
        fireSyncsNow(*ch, OA_SYNC_ATTRIB, attrib, 1);
        Core::get().syncs.post(Event{kEventAttrib, ch->handle, attrib});
        return ok(1);
    });
}

OA_API OA_BOOL OA_ChannelGetAttribute(OA_CHANNEL handle, uint32_t attrib, float* value) {
    auto ch = Core::get().findOrFail(handle);
    if (!ch)
        return 0;
    const int a = attrIndex(attrib);
    if (a < 0 || !value)
        return failWith(OA_ERROR_ILLTYPE, 0);
    *value = ch->published[a].load();
    return ok(1);
}

OA_API OA_BOOL OA_ChannelSlideAttribute(OA_CHANNEL handle, uint32_t attrib, float value,
                                        uint32_t time) {
    return withChannel<OA_BOOL>(handle, 0, [&](std::shared_ptr<Channel>& ch) -> OA_BOOL {
        const int a = attrIndex(attrib);
        if (a < 0)
            return failWith(OA_ERROR_ILLTYPE, 0);
        if (!std::isfinite(value))
            return failWith(OA_ERROR_ILLPARAM, 0);
        if (a == 1)
            value = value < 0 ? OA_SLIDE_STOP : std::min(value, 1.0f);
        else if (a == 2)
            value = std::clamp(value, -1.0f, 1.0f);
        else
            value = std::clamp(value, 100.0f, static_cast<float>(kMaxRate) * 4);
        ch->sliding[a].store(true);
        ch->attrBox[a].store(AttrRequest{value, time, ch->attrSerial.fetch_add(1), 1});
        return ok(1);
    });
}

OA_API OA_BOOL OA_ChannelIsSliding(OA_CHANNEL handle, uint32_t attrib) {
    auto ch = Core::get().findOrFail(handle);
    if (!ch)
        return 0;
    const int a = attrIndex(attrib);
    if (a < 0)
        return failWith(OA_ERROR_ILLTYPE, 0);
    return ok(ch->sliding[a].load() ? 1 : 0);
}

OA_API OA_SYNC OA_ChannelSetSync(OA_CHANNEL handle, uint32_t type, uint64_t param, OA_SYNCPROC proc,
                                 void* user) {
    auto ch = Core::get().findOrFail(handle);
    if (!ch)
        return 0;
    const uint32_t base = type & ~(OA_SYNC_MIXTIME | OA_SYNC_ONETIME);
    if (!proc)
        return failWith(OA_ERROR_ILLPARAM, 0u);
    if (base != OA_SYNC_END && base != OA_SYNC_META && base != OA_SYNC_SLIDE &&
        base != OA_SYNC_ATTRIB)
        return failWith(OA_ERROR_ILLTYPE, 0u);
    const OA_SYNC h = Core::get().newSubHandle();
    std::lock_guard<std::mutex> lock(ch->ctrlMutex);
    ch->syncs.push_back(SyncEntry{h, base, param, proc, user, (type & OA_SYNC_ONETIME) != 0,
                                  (type & OA_SYNC_MIXTIME) != 0});
    return ok(h);
}

OA_API OA_BOOL OA_ChannelRemoveSync(OA_CHANNEL handle, OA_SYNC sync) {
    auto ch = Core::get().findOrFail(handle);
    if (!ch)
        return 0;
    std::lock_guard<std::mutex> lock(ch->ctrlMutex);
    auto it = std::find_if(ch->syncs.begin(), ch->syncs.end(),
                           [&](const SyncEntry& s) { return s.handle == sync; });
    if (it == ch->syncs.end())
        return failWith(OA_ERROR_HANDLE, 0);
    ch->syncs.erase(it);
    return ok(1);
}

} // extern "C"

namespace {

// Inserts or removes a chain entry and publishes the new chain.
uint32_t addEntry(Channel& ch, std::shared_ptr<ChainEntry> entry) {
    static std::atomic<uint64_t> order{0};
    entry->order = order.fetch_add(1);
    auto next = std::make_unique<Chain>();
    {
        std::lock_guard<std::mutex> lock(ch.ctrlMutex);
        ch.entries.push_back(entry);
        std::stable_sort(ch.entries.begin(), ch.entries.end(), [](const auto& a, const auto& b) {
            return a->priority != b->priority ? a->priority > b->priority : a->order < b->order;
        });
        next->entries = ch.entries;
    }
    Core::get().replaceChain(ch, std::move(next));
    return entry->handle;
}

bool removeEntry(Channel& ch, uint32_t handle, bool effect) {
    auto next = std::make_unique<Chain>();
    {
        std::lock_guard<std::mutex> lock(ch.ctrlMutex);
        auto it = std::find_if(ch.entries.begin(), ch.entries.end(), [&](const auto& e) {
            return e->handle == handle && (e->effect != nullptr) == effect;
        });
        if (it == ch.entries.end())
            return failWith(OA_ERROR_HANDLE, false);
        ch.entries.erase(it);
        next->entries = ch.entries;
    }
    Core::get().replaceChain(ch, std::move(next));
    return true;
}

} // namespace

extern "C" {

OA_API OA_DSP OA_ChannelSetDSP(OA_CHANNEL handle, OA_DSPPROC proc, void* user, int priority) {
    return withChannel<OA_DSP>(handle, 0, [&](std::shared_ptr<Channel>& ch) -> OA_DSP {
        if (!proc)
            return failWith(OA_ERROR_ILLPARAM, 0u);
        auto e = std::make_shared<ChainEntry>();
        e->handle = Core::get().newSubHandle();
        e->priority = priority;
        e->proc = proc;
        e->user = user;
        return ok(addEntry(*ch, e));
    });
}

OA_API OA_BOOL OA_ChannelRemoveDSP(OA_CHANNEL handle, OA_DSP dsp) {
    return withChannel<OA_BOOL>(handle, 0, [&](std::shared_ptr<Channel>& ch) -> OA_BOOL {
        return removeEntry(*ch, dsp, false) ? ok(1) : 0;
    });
}

OA_API OA_FX OA_ChannelSetFX(OA_CHANNEL handle, uint32_t type, int priority) {
    return withChannel<OA_FX>(handle, 0, [&](std::shared_ptr<Channel>& ch) -> OA_FX {
        auto effect = Effect::create(type, ch->format);
        if (!effect)
            return failWith(OA_ERROR_ILLTYPE, 0u);
        auto e = std::make_shared<ChainEntry>();
        e->handle = Core::get().newSubHandle();
        e->priority = priority;
        e->effect = std::move(effect);
        Core::get().addFx(e->handle, ch->handle, e);
        return ok(addEntry(*ch, e));
    });
}

OA_API OA_BOOL OA_ChannelRemoveFX(OA_CHANNEL handle, OA_FX fx) {
    return withChannel<OA_BOOL>(handle, 0, [&](std::shared_ptr<Channel>& ch) -> OA_BOOL {
        if (!removeEntry(*ch, fx, true))
            return 0;
        Core::get().dropFx(fx);
        return ok(1);
    });
}

OA_API OA_BOOL OA_FXSetParameters(OA_FX handle, const void* params) {
    return guarded<OA_BOOL>(0, [&]() -> OA_BOOL {
        auto e = Core::get().findFx(handle);
        if (!e)
            return failWith(OA_ERROR_HANDLE, 0);
        if (!params)
            return failWith(OA_ERROR_ILLPARAM, 0);
        return e->effect->setParams(params) ? ok(1) : 0;
    });
}

OA_API OA_BOOL OA_FXGetParameters(OA_FX handle, void* params) {
    return guarded<OA_BOOL>(0, [&]() -> OA_BOOL {
        auto e = Core::get().findFx(handle);
        if (!e)
            return failWith(OA_ERROR_HANDLE, 0);
        if (!params)
            return failWith(OA_ERROR_ILLPARAM, 0);
        return e->effect->getParams(params) ? ok(1) : 0;
    });
}

OA_API OA_BOOL OA_FXReset(OA_FX handle) {
    auto e = Core::get().findFx(handle);
    if (!e)
        return failWith(OA_ERROR_HANDLE, 0);
    e->effect->reset();
    return ok(1);
}

OA_API uint32_t OA_ChannelGetData(OA_CHANNEL handle, void* buffer, uint32_t length) {
    return withChannel<uint32_t>(
        handle, 0xFFFFFFFFu,
        [&](std::shared_ptr<Channel>& ch) -> uint32_t { return channelData(*ch, buffer, length); });
}

OA_API OA_BOOL OA_ChannelFlush(OA_CHANNEL handle) {
    return withChannel<OA_BOOL>(handle, 0, [&](std::shared_ptr<Channel>& ch) -> OA_BOOL {
        return channelFlush(*ch) ? ok(1) : 0;
    });
}

OA_API OA_BOOL OA_ChannelSetLink(OA_CHANNEL handle, OA_CHANNEL chan) {
    auto ch = Core::get().findOrFail(handle);
    auto other = Core::get().findOrFail(chan);
    if (!ch || !other)
        return 0;
    if (handle == chan)
        return failWith(OA_ERROR_ILLPARAM, 0);
    std::lock_guard<std::mutex> lock(ch->ctrlMutex);
    if (std::find(ch->links.begin(), ch->links.end(), chan) != ch->links.end())
        return failWith(OA_ERROR_ALREADY, 0);
    ch->links.push_back(chan);
    return ok(1);
}

OA_API OA_BOOL OA_ChannelRemoveLink(OA_CHANNEL handle, OA_CHANNEL chan) {
    auto ch = Core::get().findOrFail(handle);
    if (!ch)
        return 0;
    std::lock_guard<std::mutex> lock(ch->ctrlMutex);
    auto it = std::find(ch->links.begin(), ch->links.end(), chan);
    if (it == ch->links.end())
        return failWith(OA_ERROR_HANDLE, 0);
    ch->links.erase(it);
    return ok(1);
}

// ---- add-ons -----------------------------------------------------------------------------------

OA_API OA_PLUGIN OA_PluginLoad(const char* file, uint32_t flags);
OA_API const OA_PLUGININFO* OA_PluginGetInfo(OA_PLUGIN handle);
OA_API OA_BOOL OA_PluginFree(OA_PLUGIN handle);

} // extern "C"

namespace orvel::audio {
// Used by the add-on loader.
OA_CHANNEL addonCreateStream(uint32_t freq, uint32_t chans, uint32_t flags, OA_STREAMPROC proc,
                             void* user, const OA_ADDON_FUNCTIONS* funcs, void* inst) {
    return guarded<OA_CHANNEL>(0, [&] {
        return createUserStream(freq, chans, flags, proc, user, funcs, inst, creatingPlugin());
    });
}
const char* addonFileName(OA_ADDON_FILE* file) {
    return file ? file->f.name.c_str() : nullptr;
}
void addonCloseFile(OA_ADDON_FILE* file) {
    if (file)
        file->f.closed = true;
}
} // namespace orvel::audio
