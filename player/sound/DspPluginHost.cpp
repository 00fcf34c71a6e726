/*
 * Keeps the plug-in list as parallel vectors: captions_ and lines_ share one index per line, and
 * each Line points into winamp_ or ladspa_. Select stops the running plug-in and starts another
 * through start, then AttachHook builds a per-stream HookContext and registers it with the audio
 * library. The Attachment owning that context stays in attachments_ until detach or detachAll
 * removes it, or until a later AttachHook finds its stream freed. Stop removes every hook before
 * calling the Winamp module's Quit, so no hook registered here is left calling into a module that
 * has quit.
 */
#include "sound/DspPluginHost.h"

#include "sound/SampleHooks.h"

#include <algorithm>

namespace orvel::sound {

// The data of one stream's hook. Built and freed on the user-interface thread; process() runs
// on the mixing thread.
struct DspPluginHost::HookContext {
    // hookProc reaches either hook kind through this base, and the virtual destructor lets
    // Attachment's unique_ptr free a WinampHook or a LadspaHook.
    virtual ~HookContext() = default;
    virtual void process(void* buffer, uint32_t bytes) = 0;
};

namespace {

struct StreamFormat {
    uint32_t rate = 0, chans = 0;
    bool isFloat = false;
};

// Fills f only when the library reports the channel and both its channel count and frequency are
// non-zero; on false f is left as it was, which start relies on to fall back to 44100.
bool formatOf(OA_CHANNEL stream, StreamFormat& f) {
    OA_CHANNELINFO info{};
    if (!OA_ChannelGetInfo(stream, &info) || info.chans == 0 || info.freq == 0)
        return false;
    f.rate = info.freq;
    f.chans = info.chans;
    f.isFloat = (info.flags & OA_SAMPLE_FLOAT) != 0;
    return true;
}

// A Winamp module gets the block in a buffer of its own with room for twice the frames, as
// modules of that family may assume; longer blocks go through in pieces.
struct WinampHook final : DspPluginHost::HookContext {
    // scratch holds twice kFrames frames (16384 shorts for stereo), yet at most kFrames frames are
    // copied in per piece.
    static constexpr std::size_t kFrames = 4096;
    winampDSPModule* module;
    StreamFormat format;
    std::vector<short> scratch;
    WinampHook(winampDSPModule* m, const StreamFormat& f)
        : module(m), format(f), scratch(2 * kFrames * f.chans) {}
    void process(void* buffer, uint32_t bytes) override {
        const uint32_t c = format.chans;
        // Four bytes per channel per frame for float samples, else two. For example, 32768 bytes
        // of float stereo is 32768 / 8 = 4096 frames, one piece, while 16-bit stereo gives 8192
        // frames, two pieces of 4096. A trailing partial frame is not counted.
        const std::size_t frames = bytes / ((format.isFloat ? 4 : 2) * c);
        for (std::size_t done = 0; done < frames;) {
            const std::size_t n = std::min(kFrames, frames - done);
            if (format.isFloat) {
                float* s = static_cast<float*>(buffer) + done * c;
                for (std::size_t i = 0; i < n * c; ++i)
                    scratch[i] = FloatToSample(s[i]);
                call(n);
                for (std::size_t i = 0; i < n * c; ++i)
                    s[i] = SampleToFloat(scratch[i]);
            } else {
                short* s = static_cast<short*>(buffer) + done * c;
                std::copy(s, s + n * c, scratch.data());
                call(n);
                std::copy(scratch.data(), scratch.data() + n * c, s);
            }
            done += n;
        }
    }
    void call(std::size_t frames) {
        // The count the module returns is not used: the block keeps its length.
        module->ModifySamples(module, scratch.data(), static_cast<int>(frames), 16,
                              static_cast<int>(format.chans), static_cast<int>(format.rate));
    }
};

struct LadspaHook final : DspPluginHost::HookContext {
    // The LadspaRun lives inside this heap object, and AttachLadspaRun registers the run itself,
    // so keeping the hook in an Attachment keeps the run alive while the stream carries it.
    LadspaRun run;
    LadspaHook(const LadspaPlugin& p, const StreamFormat& f,
               std::shared_ptr<const LadspaControlValues> values)
        : run(p, f.rate, f.chans, std::move(values)) {}
    void process(void*, uint32_t) override {} // the run is the hook's user data itself
};

// Thread: the mixing thread (decode channels: the puller). Never blocks.
void hookProc(OA_DSP, OA_CHANNEL, void* buffer, uint32_t length, void* user) {
    // user is the context pointer given to OA_ChannelSetDSP in AttachHook.
    static_cast<DspPluginHost::HookContext*>(user)->process(buffer, length);
}

std::string baseName(const std::string& path) {
    // Only '/' counts as a separator. "/usr/lib/ladspa/amp.so" gives "amp.so", and a path with no
    // slash is returned whole.
    const auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

DspPluginHost::DspPluginHost() {
    captions_.push_back(kNoneLine);
    lines_.push_back({});
}

DspPluginHost::~DspPluginHost() {
    Stop();
}

void DspPluginHost::Scan(const std::vector<std::string>& dspFolders,
                         const std::vector<std::string>& ladspaFolders) {
    // Refused while a plug-in runs, because running_ and module_ refer to entries these vectors
    // are about to drop.
    if (running())
        return;
    // Shrinking to 1 keeps the "<None>" line.
    captions_.resize(1);
    lines_.resize(1);
    winamp_.clear();
    ladspa_.clear();
    for (auto& p : FindWinampDsps(dspFolders))
        Add(std::move(p));
    for (auto& p : FindLadspaPlugins(ladspaFolders))
        Add(std::move(p));
}

int DspPluginHost::Add(WinampDspPlugin plugin) {
    captions_.push_back(plugin.description);
    // The index is taken before the push, so it is the position the plug-in is about to get in
    // winamp_.
    lines_.push_back({Kind::Winamp, winamp_.size()});
    winamp_.push_back(std::move(plugin));
    return lineCount() - 1;
}

int DspPluginHost::Add(LadspaPlugin plugin) {
    captions_.push_back(plugin.caption());
    lines_.push_back({Kind::Ladspa, ladspa_.size()});
    ladspa_.push_back(std::move(plugin));
    return lineCount() - 1;
}

bool DspPluginHost::Select(int line, OA_CHANNEL current) {
    if (line < 0 || line >= lineCount())
        return false;
    // Choosing the running line again skips Stop and start and only moves the hook. With running_
    // 3, Select(3, s) detaches s's old hook and attaches a new one. Any other line stops first, so
    // a failed start leaves running_ at 0.
    if (line != running_) {
        Stop();
        if (line == 0)
            return true;
        if (!start(line, current))
            return false;
    } else if (line == 0) {
        return true;
    }
    if (current) {
        // Detaching first keeps a stream from carrying two hooks after a re-select.
        detach(current);
        AttachHook(current);
    }
    return true;
}

bool DspPluginHost::start(int line, OA_CHANNEL current) {
    const Line& l = lines_[static_cast<std::size_t>(line)];
    if (l.kind == Kind::Winamp) {
        WinampDspPlugin& p = winamp_[l.index];
        // Only the library's first module is used. A missing module, or one without ModifySamples,
        // is a failed start.
        winampDSPModule* m = p.header->getModule(0);
        if (!m || !m->ModifySamples)
            return false;
        m->hwndParent = owner_;
        m->hDllInstance = p.handle;
        // A non-zero Init result is a failure; module_ stays null, so Stop will not call this
        // module's Quit.
        if (m->Init && m->Init(m) != 0)
            return false;
        module_ = m;
    } else {
        StreamFormat f;
        // The control values are built once, at the current stream's rate or 44100 when there is
        // none. Every LADSPA hook shares them, so later streams at other rates use the same
        // values.
        ladspaRate_ = current && formatOf(current, f) ? f.rate : 44100;
        ladspaValues_ = std::make_shared<LadspaControlValues>(ladspa_[l.index], ladspaRate_);
    }
    running_ = line;
    return true;
}

void DspPluginHost::AttachHook(OA_CHANNEL stream) {
    if (!running() || !stream)
        return;
    // Streams freed since are forgotten (their hooks went with them).
    std::erase_if(attachments_, [](const Attachment& a) {
        OA_CHANNELINFO info{};
        return !OA_ChannelGetInfo(a.stream, &info);
    });
    StreamFormat f;
    if (!formatOf(stream, f))
        return;
    const Line& l = lines_[static_cast<std::size_t>(running_)];
    std::unique_ptr<HookContext> context;
    OA_DSP dsp = 0;
    if (l.kind == Kind::Winamp) {
        context = std::make_unique<WinampHook>(module_, f);
        // The context's address is the hook's user data. Ownership moves into attachments_ only
        // when registration succeeded; otherwise the context is freed at the end of this call.
        dsp = OA_ChannelSetDSP(stream, hookProc, context.get(), 0);
    } else {
        auto hook = std::make_unique<LadspaHook>(ladspa_[l.index], f, ladspaValues_);
        // hook->run stays at the same address after the unique_ptr moves into context, because the
        // heap object itself does not move.
        dsp = AttachLadspaRun(stream, hook->run, 0);
        context = std::move(hook);
    }
    if (dsp)
        attachments_.push_back({stream, dsp, std::move(context)});
}

void DspPluginHost::detach(OA_CHANNEL stream) {
    // Every attachment of the stream is removed, not only the first, since AttachHook can add more
    // than one.
    for (auto it = attachments_.begin(); it != attachments_.end();) {
        if (it->stream == stream) {
            // After this returns the hook is never called again (or the stream is gone).
            OA_ChannelRemoveDSP(it->stream, it->dsp);
            it = attachments_.erase(it);
        } else {
            ++it;
        }
    }
}

void DspPluginHost::detachAll() {
    for (Attachment& a : attachments_)
        OA_ChannelRemoveDSP(a.stream, a.dsp);
    attachments_.clear();
}

void DspPluginHost::Stop() {
    detachAll();
    // Quit runs only after detachAll has taken every hook off.
    if (module_ && module_->Quit)
        module_->Quit(module_);
    module_ = nullptr;
    ladspaValues_.reset();
    running_ = 0;
}

void DspPluginHost::Configure() {
    if (module_ && module_->Config)
        module_->Config(module_);
}

const LadspaPlugin* DspPluginHost::runningLadspa() const {
    if (!running())
        return nullptr;
    const Line& l = lines_[static_cast<std::size_t>(running_)];
    return l.kind == Kind::Ladspa ? &ladspa_[l.index] : nullptr;
}

float DspPluginHost::LadspaControl(std::size_t control) const {
    // Reads 0 when nothing runs or the index is past the values.
    return ladspaValues_ && control < ladspaValues_->size() ? ladspaValues_->get(control) : 0.0f;
}

void DspPluginHost::SetLadspaControl(std::size_t control, float value) {
    const LadspaPlugin* p = runningLadspa();
    if (!p || !ladspaValues_ || control >= p->controls.size())
        return;
    // The bounds are clamped at ladspaRate_, the rate the values were built for, not at a later
    // stream's rate.
    ladspaValues_->set(control, p->controls[control].clampAt(value, ladspaRate_));
}

int DspPluginHost::FindLadspa(const std::string& spec) const {
    // "mylib:amp" becomes library "mylib.so" and label "amp", and ".so" is added only when absent.
    // A spec without a colon matches the label in any library. The library is compared with the
    // plug-in's file name, not its full path.
    const auto colon = spec.find(':');
    std::string library, label = spec;
    if (colon != std::string::npos) {
        library = spec.substr(0, colon);
        label = spec.substr(colon + 1);
        if (library.size() < 3 || library.compare(library.size() - 3, 3, ".so") != 0)
            library += ".so";
    }
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        if (lines_[i].kind != Kind::Ladspa)
            continue;
        const LadspaPlugin& p = ladspa_[lines_[i].index];
        if (p.label == label && (library.empty() || baseName(p.library) == library))
            return static_cast<int>(i);
    }
    return -1;
}

} // namespace orvel::sound
