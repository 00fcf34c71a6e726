// The C functions: argument checks and handle look-ups around the library's internals. No C++
// exception leaves this file.
#include "ApiSupport.h"
#include "Net.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace orvel::audio;

namespace {

// Runs the action on this channel, then on every handle in its link list that still resolves;
// handles that no longer resolve are skipped. Only direct links are followed, since linked
// channels get the plain action and not linkedDo. The result and the error code come from this
// channel alone: the code saved after the first call is restored after the linked calls, so their
// failures never replace what the caller reports.
bool linkedDo(Channel& ch, const std::function<bool(Channel&)>& action) {
    const bool r = action(ch);
    // The links are copied under ctrlMutex so that the lock is not held while the action runs on
    // other channels.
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

// deviceMutex is held for the whole setup, so a second concurrent init sees the first one's mixer
// and fails with OA_ERROR_ALREADY. A frequency of 0 means 44100; anything else must lie in
// 8000–192000.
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
        // Manual output, where the caller pulls samples through OA_DeviceRender, is allowed only
        // together with the no-sound device.
        if ((flags & OA_DEVICE_MANUAL) && device != OA_DEVICE_NOSOUND)
            return failWith(OA_ERROR_ILLPARAM, 0);
        auto mixer = std::make_unique<Mixer>(freq);
        std::unique_ptr<Output> out;
        if (device == OA_DEVICE_NOSOUND) {
            out = openNoSound(*mixer, (flags & OA_DEVICE_MANUAL) != 0);
        } else {
            int error = OA_OK;
            // -1 passes through for the default; other numbers shift down by one, so device 1 is
            // SDL index 0, matching OA_GetDeviceInfo.
            out = openSdl(*mixer, device == -1 ? -1 : device - 1, error);
            if (!out)
                return failWith(error, 0);
        }
        // Core state is written only once an output exists. On any earlier failure the local mixer
        // is destroyed and the core stays uninitialised.
        core.device = device;
        core.initFlags = flags;
        core.mixer = std::move(mixer);
        core.output = std::move(out);
        core.activeMixer.store(core.mixer.get());
        // The feeder thread runs only for real-time outputs. With manual output, OA_DeviceRender
        // calls feeder.runOnce itself. The sync dispatcher starts in both cases.
        core.realTimeOutput.store(!core.output->manual());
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
            // The output is taken out under the lock, and realTimeOutput is cleared so hook
            // removals stop waiting for a fade.
            output = std::move(core.output);
            core.realTimeOutput.store(false);
        }
        // Closed outside the lock: a hook still running in the last mixing cycle may call us.
        output.reset(); // no more mixing after this
        // Once the output is closed nothing mixes, so stopping the feeder and then freeing the
        // channels cannot race a mixing cycle.
        core.feeder.stop();
        // The snapshot is a copy, so freeChannel can change the channel registry while this loop
        // runs.
        for (auto& ch : core.snapshot())
            core.freeChannel(ch->handle);
        std::lock_guard<std::mutex> lock(core.deviceMutex);
        // activeMixer is cleared before the mixer is destroyed, so stream creation checks fail
        // with OA_ERROR_INIT instead of seeing a dying mixer.
        core.activeMixer.store(nullptr);
        core.mixer.reset();
        // -2 matches neither the no-sound entry 0 nor any SDL device number, so OA_GetDeviceInfo
        // reports no device as initialised.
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
        // unique_ptr keeps each string at a fixed address while the vector grows, so returned
        // c_str pointers stay valid. The lookup in keep reuses a stored equal string, so repeated
        // calls with the same names do not grow the list.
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
        // Device 0 is the no-sound entry with fixed literal strings. SDL devices start at 1, so
        // device 1 queries SDL index 0.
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
        // The count is capped instead of wrapping: 1000 channels give 24 free, and 1030 give 0.
        info->freestreams = used >= kMaxStreams ? 0 : kMaxStreams - static_cast<uint32_t>(used);
        info->latency = core.output->latencyMs();
        info->initflags = core.initFlags;
        info->speakers = 2;
        info->freq = core.mixer->rate();
        info->minbuf = 10;
        return ok(1);
    });
}

// Not wrapped in guarded. Out-of-range values are clamped silently rather than refused: a buffer
// of 2 becomes 10, and 9000 becomes 5000. The stores are atomic. Readers pick up a value when they
// next load it; for example, ring sizes read bufferMs only when a stream is created.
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
        // All-ones marks failure, because 0 is a valid stored value (net prebuffer).
        return failWith(OA_ERROR_ILLTYPE, 0xFFFFFFFFu);
    }
}

OA_API OA_BOOL OA_SetConfigPtr(uint32_t option, const void* value) {
    return guarded<OA_BOOL>(0, [&]() -> OA_BOOL {
        if (option != OA_CONFIG_NET_CAFILE)
            return failWith(OA_ERROR_ILLTYPE, 0);
        const char* path = static_cast<const char*>(value);
        // A null or empty path skips the check and stores an empty string.
        if (path && *path) {
            // Checked now, so a wrong path is reported here and not as refused servers later.
            const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
            struct stat st {};
            // Only a regular file that opens read-only passes, so a directory fails. The
            // descriptor is closed on every path.
            const bool readable = fd >= 0 && fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
            if (fd >= 0)
                ::close(fd);
            if (!readable)
                return failWith(OA_ERROR_FILEOPEN, 0);
        }
        Core::get().config.setCaFile(path ? path : "");
        return ok(1);
    });
}

OA_API const void* OA_GetConfigPtr(uint32_t option) {
    return guarded<const void*>(nullptr, [&]() -> const void* {
        if (option != OA_CONFIG_NET_CAFILE)
            return failWith(OA_ERROR_ILLTYPE, nullptr);
        return ok(static_cast<const void*>(Core::get().config.caFileText()));
    });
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
            // The pointer is taken under the lock, and the mixing below runs without it.
            mixer = core.mixer.get();
        }
        uint32_t done = 0;
        // Example: rate 48000 and update period 10 ms give chunks of 480 frames, so 1000 frames
        // are mixed as 480, 480 and 40. The max(1, …) keeps the loop advancing even if the product
        // falls under one frame.
        while (done < frames) {
            // Top up like the update thread would, one update period at a time.
            const uint32_t period =
                std::max<uint32_t>(1, mixer->rate() * core.config.updateMs.load() / 1000);
            const uint32_t n = std::min(period, frames - done);
            core.feeder.runOnce();
            // Output is interleaved stereo, so frame `done` starts at float index done*2. A null
            // buffer still mixes and advances the channels.
            mixer->mix(out ? out + static_cast<size_t>(done) * 2 : nullptr, n);
            done += n;
        }
        // After rendering, the queued sync events are drained with a five-second bound before
        // returning.
        core.syncs.drain(std::chrono::seconds(5));
        return ok(1);
    });
}

// ---- channels -------------------------------------------------------------------------------

OA_API OA_BOOL OA_ChannelPlay(OA_CHANNEL handle, OA_BOOL restart) {
    return withChannel<OA_BOOL>(handle, 0, [&](std::shared_ptr<Channel>& ch) -> OA_BOOL {
        // Linked channels are started too. OA_OK is set only when this channel succeeded;
        // otherwise its own error, restored by linkedDo, stays.
        const bool r = linkedDo(*ch, [&](Channel& c) { return channelPlay(c, restart != 0); });
        if (r)
            setError(OA_OK);
        return r ? 1 : 0;
    });
}

OA_API OA_BOOL OA_ChannelPause(OA_CHANNEL handle) {
    return withChannel<OA_BOOL>(handle, 0, [&](std::shared_ptr<Channel>& ch) -> OA_BOOL {
        const bool r = linkedDo(*ch, [](Channel& c) {
            // Decode channels are never paused. The compare-exchange only moves playing to paused.
            // A channel that is already paused reports OA_ERROR_ALREADY, and any other state
            // reports OA_ERROR_NOPLAY.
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
            // The free event for an autofree channel is posted only when the state really changed,
            // so stopping twice does not queue two frees.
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
    // A decode channel has no play state; it counts as playing until its source has ended.
    if (ch->decode)
        return ch->ended.load() ? OA_ACTIVE_STOPPED : OA_ACTIVE_PLAYING;
    const int s = ch->state.load();
    if (s == kPlaying && ch->stalled.load())
        return OA_ACTIVE_STALLED;
    // Any other state is returned as is, so the internal state values must equal the OA_ACTIVE_
    // numbering.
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
        // The source is read under sourceMutex.
        std::lock_guard<std::mutex> lock(ch->sourceMutex);
        info->origres = ch->source ? ch->source->originalBits() : 0;
    }
    info->plugin = ch->user.plugin;
    // The pointer points into the channel's own string and is null for streams with no file name,
    // such as memory streams.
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
    // Only OA_STREAM_AUTOFREE can change. Other bits in `flags` or `mask` are ignored: mask
    // AUTOFREE with flags 0 clears just that bit. The loop retries until no concurrent change
    // slipped in between.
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
        // A negative frame count means the length is unknown.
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
    // Decode channels report how far they have been processed; others report heardPos.
    const int64_t pos = ch->decode ? ch->procPos.load() : ch->heardPos.load();
    if (ch->isUser && ch->user.hasFuncs && ch->user.funcs.getPosition) {
        setError(OA_OK);
        // An add-on position function gets the byte position and its answer is returned unchanged.
        return ch->user.funcs.getPosition(ch->user.inst, pos * fb, mode);
    }
    return ok(pos * fb);
}

OA_API OA_BOOL OA_ChannelSetPosition(OA_CHANNEL handle, uint64_t pos, uint32_t mode) {
    return withChannel<OA_BOOL>(handle, 0, [&](std::shared_ptr<Channel>& ch) -> OA_BOOL {
        if (mode != OA_POS_BYTE)
            return failWith(OA_ERROR_NOTAVAIL, 0);
        // Positions above INT64_MAX are refused before the signed cast.
        if (pos > static_cast<uint64_t>(INT64_MAX))
            return failWith(OA_ERROR_POSITION, 0);
        // Byte positions are truncated to whole frames: with 4-byte frames, position 10 seeks to
        // frame 2.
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
    // Bytes divided by bytes per second: 176400 bytes of 44100 Hz, 4-byte frames give 1.0.
    return ok(static_cast<double>(pos) /
              (static_cast<double>(ch->format.freq) * ch->format.frameBytes()));
}

OA_API int64_t OA_ChannelSeconds2Bytes(OA_CHANNEL handle, double seconds) {
    auto ch = Core::get().findOrFail(handle);
    if (!ch)
        return -1;
    // `!(seconds >= 0)` also rejects NaN. The 1e9 cap keeps seconds*freq*frameBytes within int64.
    // Whole frames are taken first, so 1.5 s at 44100 Hz with 4-byte frames gives 66150*4 =
    // 264600.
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
        // Index 0 is a rate (0 means the channel's own rate), index 1 is limited to 0..1, and
        // every other index to -1..1.
        if (a == 0) {
            if (value == 0)
                value = static_cast<float>(ch->format.freq); // 0: the native rate
            value = std::clamp(value, 100.0f, static_cast<float>(kMaxRate) * 4);
        } else if (a == 1) {
            value = std::clamp(value, 0.0f, 1.0f);
        } else {
            value = std::clamp(value, -1.0f, 1.0f);
        }
        // The serial from attrSerial marks each request in order. published is updated at once, so
        // a read straight after this returns the new value. Clearing sliding ends any slide in
        // progress as far as OA_ChannelIsSliding reports.
        ch->attrBox[a].store(AttrRequest{value, 0, ch->attrSerial.fetch_add(1), 0, value});
        ch->published[a].store(value);
        ch->sliding[a].store(false);
        // ATTRIB syncs fire immediately here and an attribute event is also queued.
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
    // A null output pointer is reported as OA_ERROR_ILLTYPE, like an unknown attribute.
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
        // For index 1 a negative target becomes OA_SLIDE_STOP and anything else is capped at 1.
        // Unlike OA_ChannelSetAttribute, index 0 has no 0-means-native case, so 0 clamps to 100.
        if (a == 1)
            value = value < 0 ? OA_SLIDE_STOP : std::min(value, 1.0f);
        else if (a == 2)
            value = std::clamp(value, -1.0f, 1.0f);
        else
            value = std::clamp(value, 100.0f, static_cast<float>(kMaxRate) * 4);
        // sliding is set before the request is stored, so the slide reports as running from this
        // call on. The request carries the current published value as its start.
        ch->sliding[a].store(true);
        ch->attrBox[a].store(
            AttrRequest{value, time, ch->attrSerial.fetch_add(1), 1, ch->published[a].load()});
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
    // The MIXTIME and ONETIME bits are stripped to get the base type and kept as flags on the
    // entry. proc is checked before the type.
    const uint32_t base = type & ~(OA_SYNC_MIXTIME | OA_SYNC_ONETIME);
    if (!proc)
        return failWith(OA_ERROR_ILLPARAM, 0u);
    if (base != OA_SYNC_END && base != OA_SYNC_META && base != OA_SYNC_SLIDE &&
        base != OA_SYNC_ATTRIB)
        return failWith(OA_ERROR_ILLTYPE, 0u);
    // Sync handles come from the same counter as DSP and FX handles.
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
    // Only this channel's list is searched, so a sync of another channel fails with
    // OA_ERROR_HANDLE.
    auto it = std::find_if(ch->syncs.begin(), ch->syncs.end(),
                           [&](const SyncEntry& s) { return s.handle == sync; });
    if (it == ch->syncs.end())
        return failWith(OA_ERROR_HANDLE, 0);
    ch->syncs.erase(it);
    return ok(1);
}

} // extern "C"
