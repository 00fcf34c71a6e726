#pragma once
// What the playback engine needs from the windows around it. The main window implements
// EngineView; the DSP manager and the equalizer implement SoundChain; the video window
// implements VideoHooks. Every call comes on the user-interface thread, from inside an engine
// operation; none of them may call back into the engine operation that is running (the engine
// is not re-entrant), but they may post work for later.
#include "engine/TitleTexts.h"

#include "orvel/audio.h"

#include <cstdint>
#include <string>

namespace orvel {

class EngineView {
public:
    virtual ~EngineView() = default;

    // ---- the position slider `bar`, in whole seconds ----
    virtual void SetPositionMax(int seconds) = 0;
    virtual int PositionMax() const = 0;
    // Moves the thumb (clamped to the slider's range). Not a user change: no seek follows.
    virtual void SetPosition(int seconds) = 0;
    virtual int Position() const = 0;
    virtual void SetPositionVisible(bool visible) = 0;

    // ---- the volume slider `vsslider1` (0..100); read for every fade-in ----
    virtual int Volume() const = 0;

    // ---- the title display `scroll` and the notification-area icon ----
    // Shows the title display with `texts.scrollingTitle` (SetTitle), gives the tray icon
    // `texts.trayHint`. (The engine keeps `texts.titleText` for the taskbar title itself.)
    virtual void ShowTitle(const TitleTexts& texts) = 0;
    virtual void HideTitle() = 0;
    // Short feedback in the title display ("connecting...", "buffering... 42%").
    virtual void ShowNotice(const std::string& text) = 0;
    // A modal error box with an OK button and this text. Best shown without blocking the caller
    // (no nested event loop); the engine calls it last in an operation, with its own state
    // settled, so a nested loop would still be safe.
    virtual void ShowError(const std::string& text) = 0;

    // ---- the time display: the panel's `Progress` ----
    virtual void SetTimeText(const std::string& text) = 0;
    // Counting: true shows the elapsed time, false the remaining time.
    virtual bool Counting() const = 0;

    // ---- the two timers: `Timer1` (position, 500 ms) and `Timer2` (panel, 32 ms) ----
    virtual void StartTimers() = 0;
    virtual void StopTimers() = 0;
    virtual void StartPositionTimer() = 0;

    // ---- the window ----
    virtual bool MainWindowVisible() const = 0;
    // The main window's caption.
    virtual void SetCaption(const std::string& text) = 0;
    // The application's title (what the taskbar shows).
    virtual void SetApplicationTitle(const std::string& text) = 0;
    // "Scroll Title in Taskbar" of the settings window.
    virtual bool ScrollTitleInTaskbar() const = 0;
    // A video start brings back a player hidden in the notification area (when it is hidden).
    virtual void RestoreFromTray() = 0;

    // ---- what the window holds for the engine ----
    // The PlayMode flags (playlist::kAdvance, kShuffle, kRepeat).
    virtual std::uint8_t PlayMode() const = 0;
    // True when the settings window's output device list is empty or "No Sound" is chosen.
    virtual bool NoSoundSelected() const = 0;

    // ---- other windows ----
    // A new stream plays: the built-in spectrum and the panel's analyser take it, and the
    // ticked visualization plug-in restarts unless visualizations are disabled.
    virtual void PublishStream(OA_CHANNEL stream) = 0;
    virtual void RepaintPlaylist() = 0;

    // ---- internet radio ----
    // Every radio status report (the radio status message: code, then `text` for codes 3, 4,
    // 7 and 8, `number` for code 2) as it arrives, before the engine shows it through the calls
    // above. For windows that pass the reports on; nothing needs to be done here.
    virtual void RadioStatusReceived(int code, const std::string& text, int number) {
        (void)code;
        (void)text;
        (void)number;
    }
};

// The sound processing every new stream gets again: the DSP manager's effects and Winamp hook,
// its rate control and balance track bar, and the equalizer. All on the user-interface thread.
class SoundChain {
public:
    virtual ~SoundChain() = default;
    // A new file stream: re-attach the Winamp DSP hook and re-apply echo, reverb, voice removal
    // and rate (the DSP manager's ApplyToStream).
    virtual void ApplyToStream(OA_CHANNEL stream) = 0;
    // A new internet stream: the Winamp DSP hook only, when a Winamp plug-in runs.
    virtual void AttachWinampHook(OA_CHANNEL stream) = 0;
    // "Swap Channel" is ticked: the pan of file streams is negated.
    virtual bool SwapChannel() const = 0;
    // The rate control follows each new file: its range, page size and position in Hz.
    virtual void ResetRate(int minimum, int maximum, int pageSize, int position) = 0;
    // The balance track bar follows the balance applied (-100..100).
    virtual void FollowBalance(int balance) = 0;
    // The equalizer's on flag, and building its chain on a stream (only called when on).
    virtual bool EqualizerOn() const = 0;
    virtual void AttachEqualizer(OA_CHANNEL stream) = 0;
};

// The video window as the engine drives it. All on the user-interface thread.
class VideoHooks {
public:
    virtual ~VideoHooks() = default;
    // Start-up: register the video decoder with the video add-on.
    virtual void RegisterDecoder() {}
    // Every start: the video add-on's option 99 back to 0.
    virtual void ResetOption() {}
    // A video entry is about to open: create the video window if needed, apply the renderer
    // chosen in the settings window.
    virtual void Prepare() {}
    // The video stream is open: give it the window and show the window.
    virtual void Show(OA_CHANNEL stream) { (void)stream; }
    // The video stream is replaced or stopped: hide the window when it exists.
    virtual void Hide() {}
};

// Stand-ins while a window does not exist: no sound processing attached, no video window.
class NoSoundChain final : public SoundChain {
public:
    void ApplyToStream(OA_CHANNEL) override {}
    void AttachWinampHook(OA_CHANNEL) override {}
    bool SwapChannel() const override { return false; }
    void ResetRate(int, int, int, int) override {}
    void FollowBalance(int) override {}
    bool EqualizerOn() const override { return false; }
    void AttachEqualizer(OA_CHANNEL) override {}
};

class NoVideo final : public VideoHooks {};

} // namespace orvel
