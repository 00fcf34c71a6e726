/*
 * Adapts the main window to the MessagePlayer interface that the message dispatcher calls.
 */
#pragma once
// The main window as the message interface drives it: each message does what the window's own
// handler or control does.
#include "mainwindow/WinampMessages.h"

namespace orvel {

class TPlayerMain;

class PlayerMainMessages final : public MessagePlayer {
public:
    // Only a reference is kept, so the window must outlive this adapter.
    explicit PlayerMainMessages(TPlayerMain& window) : window_(window) {}

    void Previous() override;
    void Play() override;
    void PauseToggle() override;
    void Stop() override;
    void Next() override;
    bool Playing() const override;
    void ToggleEqualizer() override;
    void TogglePlaylist() override;
    int Volume() const override;
    void SetVolume(int volume) override;
    void SetBalanceSlider(int balance) override;
    // Position and Length are the position bar's value and maximum, in seconds.
    int Position() const override;
    int Length() const override;
    void SetPosition(int seconds) override;
    void SeekToPosition() override;
    int CurrentIndex() const override;
    int SampleRate() const override;
    int Channels() const override;
    const playlist::PlaylistSet* Playlist() const override;
    void RepaintPlaylist() override;
    bool ShuffleOn() const override;
    bool RepeatOn() const override;
    void SetShuffleOn() override;
    void SetRepeatOn() override;
    void ClearVisInWindow() override;
    void Restore() override;
    void FreeStream(std::uint32_t stream) override;

private:
    TPlayerMain& window_;
};

} // namespace orvel
