#pragma once
// The DSP manager's plug-in list and the one plug-in that runs: the lines "<None>", then each
// DSP plug-in of the Winamp layout, then each usable LADSPA plug-in as "<label> (LADSPA)". The
// running plug-in edits the sound of the streams it is attached to through a sample hook.
//
// Threads: everything here runs on the user-interface thread except the hooks, which the audio
// library calls on its mixing thread (see include/orvel/dsp.h for what a Winamp module may
// expect). A plug-in is stopped only after its hook is off every stream it was attached to, so a
// stream still fading out never calls into a stopped plug-in.
#include "sound/LadspaLibrary.h"
#include "sound/LadspaRun.h"
#include "sound/WinampDspLibrary.h"

#include "orvel/audio.h"

#include <memory>
#include <string>
#include <vector>

namespace orvel::sound {

class DspPluginHost {
public:
    static constexpr const char* kNoneLine = "<None>";

    DspPluginHost();
    ~DspPluginHost(); // stops the running plug-in (hooks first)
    DspPluginHost(const DspPluginHost&) = delete;
    DspPluginHost& operator=(const DspPluginHost&) = delete;

    // Lists "<None>", the "dsp_*.so" plug-ins of `dspFolders` and the LADSPA plug-ins of
    // `ladspaFolders`. Only while nothing runs.
    void Scan(const std::vector<std::string>& dspFolders,
              const std::vector<std::string>& ladspaFolders);
    // Appends one plug-in as a line and returns its line number.
    int Add(WinampDspPlugin plugin);
    int Add(LadspaPlugin plugin);

    const std::vector<std::string>& lines() const { return captions_; }
    int lineCount() const { return static_cast<int>(captions_.size()); }
    // Winamp plug-ins' owner window (an opaque QWidget*), given to a module before its Init.
    void SetOwnerWindow(void* window) { owner_ = window; }

    // Choosing a line (also done for every new stream, with the line chosen before): a line
    // other than the running one stops the running plug-in (its hooks first) and starts the
    // new one; "<None>" stops and starts nothing. Then the running plug-in's hook goes onto
    // `current` (replacing one it had there). `current` may be 0 (no stream yet). False when
    // the line's plug-in could not be started (nothing runs then) or the line does not exist.
    bool Select(int line, OA_CHANNEL current);
    // Puts the running plug-in's hook on one more stream (internet streams). Nothing when none
    // runs.
    void AttachHook(OA_CHANNEL stream);
    // Takes every hook off and stops the running plug-in.
    void Stop();

    bool running() const { return running_ > 0; }
    int runningLine() const { return running_; }
    // The number of streams that carry the running plug-in's hook.
    std::size_t attachedStreams() const { return attachments_.size(); }

    // "Options": the Winamp module's configuration. For a LADSPA plug-in the caller builds its
    // dialog from runningLadspa() and sets values with SetLadspaControl.
    void Configure();
    const LadspaPlugin* runningLadspa() const;
    float LadspaControl(std::size_t control) const;
    // Clamped to the port's bounds; heard from the next block on.
    void SetLadspaControl(std::size_t control, float value);
    // The rate at which the LADSPA controls' bounds are given (the first stream's rate).
    unsigned long ladspaRate() const { return ladspaRate_; }

    // A LADSPA line's number by label, or by "library:label" (library file name with or
    // without ".so"); -1 when none.
    int FindLadspa(const std::string& spec) const;

    struct HookContext; // one stream's hook data

private:
    enum class Kind { None, Winamp, Ladspa };
    struct Line {
        Kind kind = Kind::None;
        std::size_t index = 0;
    };
    struct Attachment {
        OA_CHANNEL stream = 0;
        OA_DSP dsp = 0;
        std::unique_ptr<HookContext> context;
    };
    bool start(int line, OA_CHANNEL current);
    void detach(OA_CHANNEL stream);
    void detachAll();

    std::vector<std::string> captions_;
    std::vector<Line> lines_;
    std::vector<WinampDspPlugin> winamp_;
    std::vector<LadspaPlugin> ladspa_;
    void* owner_ = nullptr;
    int running_ = 0;
    winampDSPModule* module_ = nullptr; // the running Winamp module
    std::shared_ptr<LadspaControlValues> ladspaValues_;
    unsigned long ladspaRate_ = 44100;
    std::vector<Attachment> attachments_;
};

} // namespace orvel::sound
