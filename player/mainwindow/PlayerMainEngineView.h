#pragma once
// The main window as the playback engine sees it: the position, volume and balance sliders, the
// title and time displays, the timers, the caption and taskbar title, the notification-area
// icon, and what the window holds for the engine (PlayMode, Counting, the device choice). The
// main window's own handlers (buttons, sliders, menus, keys, messages) are not here; they call
// the engine.
#include "engine/EngineView.h"

namespace orvel {

class TPlayerMain;

class PlayerMainEngineView final : public EngineView {
public:
    explicit PlayerMainEngineView(TPlayerMain& window) : window_(window) {}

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
    bool ScrollTitleInTaskbar() const override;
    void RestoreFromTray() override;
    std::uint8_t PlayMode() const override;
    bool NoSoundSelected() const override;
    void PublishStream(OA_CHANNEL stream) override;
    void RepaintPlaylist() override;

private:
    TPlayerMain& window_;
};

} // namespace orvel
