#pragma once
// The main window as the playback engine sees it: the engine's view over TPlayerMain's controls
// (position, volume, title display, time display, timers, caption), the settings the window
// holds for now, and error boxes. The main window's own handlers (buttons, sliders, menus, keys,
// messages) are not here; they call the engine.
#include "core/EngineView.h"

namespace orvel {

class TPlayerMain;
struct PlayerContext;

class PlayerMainEngineView final : public EngineView {
public:
    PlayerMainEngineView(TPlayerMain& window, PlayerContext& context);

    void SetPositionMax(int seconds) override;
    int PositionMax() const override;
    void SetPosition(int seconds) override;
    int Position() const override;
    void SetPositionVisible(bool visible) override;
    int Volume() const override;
    void ShowTitle(const TitleTexts& texts) override;
    void HideTitle() override;
    void ShowNotice(const std::string& text) override;
    void ShowError(const std::string& text) override;
    void SetTimeText(const std::string& text) override;
    bool Counting() const override;
    void StartTimers() override;
    void StopTimers() override;
    void StartPositionTimer() override;
    bool MainWindowVisible() const override;
    void SetCaption(const std::string& text) override;
    void SetApplicationTitle(const std::string& text) override;
    bool ScrollTitleInTaskbar() const override { return false; } // no settings window yet
    void RestoreFromTray() override {}                           // no tray icon yet
    std::uint8_t PlayMode() const override;
    bool NoSoundSelected() const override;
    void PublishStream(OA_CHANNEL) override {} // no analyser or plug-in host yet
    void RepaintPlaylist() override;

private:
    TPlayerMain& window_;
    PlayerContext& context_;
};

} // namespace orvel
