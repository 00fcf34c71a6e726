// The C functions that create and feed streams: files (the library's decoder, then add-ons),
// URLs, user and push streams.
#include "ApiSupport.h"
#include "Net.h"

using namespace orvel::audio;

namespace {

size_t ringFrames(const Format& f) {
    Config& c = Core::get().config;
    // The buffer is at least three update periods plus 100 ms. With buffer 500 and update 10 the
    // result is 500 ms; with buffer 100 and update 100 it is 400 ms.
    const uint32_t ms = std::max<uint32_t>(c.bufferMs.load(), 3 * c.updateMs.load() + 100);
    // Example: 44100 Hz and 500 ms give 22050 + 1024 = 23074 frames.
    return static_cast<size_t>(f.freq) * ms / 1000 + 1024;
}

// Prepares the ring and history a playing channel needs.
bool prepareForDevice(Channel& ch) {
    Core& core = Core::get();
    // Decode channels are read by the caller and never mixed, so they need neither ring nor
    // history.
    if (ch.decode)
        return true;
    // The lock keeps the mixer alive while its latency and rate are read.
    std::lock_guard<std::mutex> lock(core.deviceMutex);
    if (!core.mixer)
        return failWith(OA_ERROR_INIT, false);
    // Push and URL streams size their own rings before this call, so only rings not yet allocated
    // get the default size.
    if (!ch.ring.allocated())
        ch.ring.allocate(ringFrames(ch.format), ch.format.frameBytes());
    const uint32_t latency = core.mixer->latencyFrames.load();
    const double ratio = static_cast<double>(ch.format.freq) / core.mixer->rate();
    // Latency plus 2048 frames, scaled up when the channel rate exceeds the mixer rate, doubled,
    // plus 4096. Example: latency 1024 and a 96000 Hz channel on a 48000 Hz mixer give 3072*2*2 +
    // 4096 = 16384 frames.
    ch.historyFrames = static_cast<size_t>((latency + 2048) * std::max(1.0, ratio) * 2) + 4096;
    // One atomic float per sample, chans per frame, all zeroed. Any earlier history is replaced.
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

// A C-visible wrapper type, so add-ons hold an opaque pointer while the record itself stays in
// AddonFile.
struct OA_ADDON_FILE {
    AddonFile f;
};

namespace {

OA_CHANNEL tryAddons(const char* path, uint32_t flags) {
    Core& core = Core::get();
    std::vector<std::pair<uint32_t, const OA_ADDON*>> addons;
    {
        // The plugin list is copied under pluginMutex and the add-ons are called without it.
        std::lock_guard<std::mutex> lock(core.pluginMutex);
        for (auto& p : core.plugins)
            addons.emplace_back(p.handle, p.addon);
    }
    for (const auto& [handle, a] : addons) {
        if (!a->streamCreate)
            continue;
        // Each add-on gets a fresh record on the stack, valid only for the duration of its
        // streamCreate call.
        OA_ADDON_FILE file{AddonFile{path, false}};
        const uint32_t previous = creatingPlugin();
        // addonCreateStream, called from inside streamCreate, tags the new stream with this plugin
        // handle. The previous value is restored afterwards so nested creation keeps the outer
        // handle.
        creatingPlugin() = handle;
        const OA_CHANNEL h = a->streamCreate(&file, flags);
        creatingPlugin() = previous;
        // The first add-on returning a handle wins, in plugin-list order. When none does, 0 is
        // returned without setting an error.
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
    if (!mem) {
        // `cd` tells whether the path names a CD track even when opening it fails, so a failed
        // track returns its own error instead of falling through to the file decoder.
        bool cd = false;
        auto track =
            openCdTrack(static_cast<const char*>(file), (flags & OA_SAMPLE_FLOAT) != 0, cd, error);
        if (cd) {
            if (!track)
                return failWith(error, 0u);
            auto ch = std::make_shared<Channel>(
                core.newHandle(), Format{44100, 2, (flags & OA_SAMPLE_FLOAT) != 0},
                flags & (OA_STREAM_DECODE | OA_SAMPLE_FLOAT | OA_STREAM_AUTOFREE));
            ch->ctype = track->ctype();
            ch->filename = static_cast<const char*>(file);
            ch->source = std::move(track);
            if (!prepareForDevice(*ch))
                return 0;
            return core.publish(std::move(ch));
        }
    }
    std::unique_ptr<ByteInput> input;
    std::string name;
    if (mem) {
        // Memory has no size of its own, so a zero length is refused. The offset moves the start
        // pointer.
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
    // The stream is checked before anything is allocated: the rate must lie within
    // kMinRate..kMaxRate and the channel count within 1..kMaxChannels.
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
            // At most sizeof(OA_ADDON_FUNCTIONS) bytes are copied, so a smaller table from an
            // add-on fills only its prefix, and the rest of ch->user.funcs keeps its initial
            // value.
            std::memcpy(&ch->user.funcs, funcs,
                        std::min<size_t>(funcs->size, sizeof(OA_ADDON_FUNCTIONS)));
            ch->user.hasFuncs = true;
            ch->user.inst = inst;
            if (funcs->getInfo) {
                // getInfo receives the stream's settings and can change them, but only ctype is
                // taken back.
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

} // namespace

extern "C" {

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
        // At least 500 ms plus 4096 frames, so prepareForDevice finds the ring allocated and keeps
        // this size.
        const size_t frames = static_cast<size_t>(net->format().freq) *
                                  std::max<uint32_t>(core.config.bufferMs.load(), 500) / 1000 +
                              4096;
        ch->ring.allocate(frames, net->format().frameBytes());
        if (!prepareForDevice(*ch)) {
            // The network stream is stopped so it does not keep running for a channel that will
            // never exist.
            net->stop();
            return 0u;
        }
        // Decoding starts before publishing, with a raw channel pointer; the shared_ptr moved into
        // publish keeps the channel alive.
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
        // The OA_STREAMPROC_END bit marks the end of the data. The remaining bits are the byte
        // count, which must be whole frames.
        const bool end = (length & OA_STREAMPROC_END) != 0;
        const uint32_t bytes = length & ~OA_STREAMPROC_END;
        const uint32_t fb = ch->format.frameBytes();
        if (bytes % fb != 0 || (bytes > 0 && !buffer))
            return failWith(OA_ERROR_ILLPARAM, -1);
        // pushMutex serialises pushers. Once the end is marked, more data fails with
        // OA_ERROR_ENDED, but a zero-length call is still accepted.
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
            // After five seconds without room, or when the channel dies, this fails with
            // OA_ERROR_MEM. Frames already written stay queued.
            if (std::chrono::steady_clock::now() > deadline || ch->dead.load())
                return failWith(OA_ERROR_MEM, -1);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        if (end)
            ch->ring.ended.store(true, std::memory_order_release);
        // Returns the bytes now queued, capped at INT32_MAX.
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
        // Network streams answer for themselves, and the error state is left as they set it.
        if (ch->net)
            return ch->net->filePosition(mode);
        std::lock_guard<std::mutex> lock(ch->sourceMutex);
        if (!ch->source)
            return failWith(OA_ERROR_NOTFILE, -1);
        const int64_t r = ch->source->filePosition(mode);
        // A negative result from the source passes through without setting OA_OK.
        if (r >= 0)
            setError(OA_OK);
        return r;
    });
}

} // extern "C"

namespace orvel::audio {
// Used by the add-on loader.
OA_CHANNEL addonCreateStream(uint32_t freq, uint32_t chans, uint32_t flags, OA_STREAMPROC proc,
                             void* user, const OA_ADDON_FUNCTIONS* funcs, void* inst) {
    return guarded<OA_CHANNEL>(0, [&] {
        // The plugin recorded is the value tryAddons set while that add-on's streamCreate runs.
        return createUserStream(freq, chans, flags, proc, user, funcs, inst, creatingPlugin());
    });
}
const char* addonFileName(OA_ADDON_FILE* file) {
    return file ? file->f.name.c_str() : nullptr;
}
void addonCloseFile(OA_ADDON_FILE* file) {
    // Only marks the record. The record itself lives on tryAddons' stack.
    if (file)
        file->f.closed = true;
}
} // namespace orvel::audio
