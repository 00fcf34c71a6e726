#pragma once
// The engine's surroundings for tests: a main window, DSP manager and equalizer that record what
// the engine asks of them, generated sound files, and the event pump of the user-interface thread.
#include "engine/Engine.h"
#include "playlist/PlaylistSet.h"

#include "Fixtures.h" // the audio library's sound fixtures (audio/tests)
#include "orvel/testing/TempDir.h"

#include <chrono>
#include <functional>
#include <QCoreApplication>
#include <string>
#include <thread>
#include <vector>

namespace orvel::enginetest {

class FakeEngineView final : public EngineView {
public:
    // The slider `bar` (its range clamps the value, as the skin slider does).
    int positionMax = 100;
    int position = 0;
    bool positionVisible = false;
    int volume = 80;
    bool titleShown = false;
    int titleShows = 0;
    TitleTexts titles;
    std::vector<std::string> notices, errors;
    std::string timeText;
    bool counting = false;
    bool timer1 = false, timer2 = true;
    bool visible = true;
    std::string caption, applicationTitle;
    bool scrollTaskbar = false;
    int trayRestores = 0;
    std::uint8_t playMode = playlist::kAdvance;
    bool noSound = false;
    std::vector<OA_CHANNEL> published;
    int playlistRepaints = 0;
    struct Status {
        int code;
        std::string text;
        int number;
    };
    std::vector<Status> statuses;
    std::function<void(const std::string&)> onError;

    void SetPositionMax(int seconds) override {
        positionMax = seconds;
        SetPosition(position);
    }
    int PositionMax() const override { return positionMax; }
    void SetPosition(int seconds) override {
        position = positionMax < 0 ? 0 : std::clamp(seconds, 0, positionMax);
    }
    int Position() const override { return position; }
    void SetPositionVisible(bool v) override { positionVisible = v; }
    int Volume() const override { return volume; }
    void ShowTitle(const TitleTexts& t) override {
        titles = t;
        titleShown = true;
        ++titleShows;
    }
    void HideTitle() override { titleShown = false; }
    void ShowNotice(const std::string& text) override { notices.push_back(text); }
    void ShowError(const std::string& text) override {
        errors.push_back(text);
        if (onError)
            onError(text); // a modal box would run a nested event loop here
    }
    void SetTimeText(const std::string& text) override { timeText = text; }
    bool Counting() const override { return counting; }
    void StartTimers() override { timer1 = timer2 = true; }
    void StopTimers() override { timer1 = timer2 = false; }
    void StartPositionTimer() override { timer1 = true; }
    bool MainWindowVisible() const override { return visible; }
    void SetCaption(const std::string& text) override { caption = text; }
    void SetApplicationTitle(const std::string& text) override { applicationTitle = text; }
    bool ScrollTitleInTaskbar() const override { return scrollTaskbar; }
    void RestoreFromTray() override { ++trayRestores; }
    std::uint8_t PlayMode() const override { return playMode; }
    bool NoSoundSelected() const override { return noSound; }
    void PublishStream(OA_CHANNEL stream) override { published.push_back(stream); }
    void RepaintPlaylist() override { ++playlistRepaints; }
    void RadioStatusReceived(int code, const std::string& text, int number) override {
        statuses.push_back({code, text, number});
    }

    // The status codes received, without the server's response lines (code 8).
    std::vector<int> Codes() const {
        std::vector<int> out;
        for (const Status& s : statuses)
            if (s.code != 8)
                out.push_back(s.code);
        return out;
    }
};

class FakeSoundChain final : public SoundChain {
public:
    std::vector<OA_CHANNEL> applied, winampHooked, equalized;
    bool swap = false;
    bool equalizerOn = false;
    struct Rate {
        int minimum, maximum, pageSize, position;
    };
    std::vector<Rate> rates;
    std::vector<int> balances;

    void ApplyToStream(OA_CHANNEL stream) override { applied.push_back(stream); }
    void AttachWinampHook(OA_CHANNEL stream) override { winampHooked.push_back(stream); }
    bool SwapChannel() const override { return swap; }
    void ResetRate(int minimum, int maximum, int pageSize, int position) override {
        rates.push_back({minimum, maximum, pageSize, position});
    }
    void FollowBalance(int balance) override { balances.push_back(balance); }
    bool EqualizerOn() const override { return equalizerOn; }
    void AttachEqualizer(OA_CHANNEL stream) override { equalized.push_back(stream); }
};

// Runs the user-interface thread's queued calls.
inline void Pump() {
    for (int i = 0; i < 3; ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents);
}

// Runs queued calls until `done` answers true or `timeout` passes.
template <class Pred> bool PumpUntil(Pred done, std::chrono::milliseconds timeout) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    for (;;) {
        Pump();
        if (done())
            return true;
        if (std::chrono::steady_clock::now() >= end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

// Channel handles the audio library still has free: fewer means more channels alive.
inline int FreeStreams() {
    OA_INFO info{};
    return OA_GetInfo(&info) ? static_cast<int>(info.freestreams) : -1;
}

inline float Attribute(OA_CHANNEL stream, std::uint32_t attribute) {
    float value = -99.0f;
    OA_ChannelGetAttribute(stream, attribute, &value);
    return value;
}

inline bool Alive(OA_CHANNEL stream) {
    return stream != 0 && OA_ChannelIsActive(stream) != OA_ACTIVE_STOPPED;
}

// A stereo 16-bit WAV of a sine at half of full scale.
inline std::string SineWav(const testing::TempDir& dir, const std::string& name, double seconds,
                           double hz) {
    const std::string path = dir.file(name);
    audiotest::writeWav(path, 44100, 2, static_cast<std::uint32_t>(seconds * 44100),
                        audiotest::sine(hz, 0.5, 44100));
    return path;
}

} // namespace orvel::enginetest
