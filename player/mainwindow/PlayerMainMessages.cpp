/*
 * Forwards each message-interface request to the main window's own handler or control, so a
 * message acts as if the user clicked or moved that control. Transport requests go to the click
 * handlers, volume and position go through the sliders, and queries read the sliders, the play
 * mode or the engine. Engine queries answer false, -1 or 0 when no engine is linked.
 */
#include "mainwindow/PlayerMainMessages.h"

#include "app/Settings.h"
#include "engine/Engine.h"
#include "mainwindow/PlayerMain.h"
#include "playlist/window/PlaylistForm.h"

namespace orvel {

void PlayerMainMessages::Previous() {
    window_.prevClick();
}

void PlayerMainMessages::Play() {
    window_.PlayClick();
}

void PlayerMainMessages::PauseToggle() {
    window_.pausebtnClick();
}

void PlayerMainMessages::Stop() {
    window_.speedbutton1Click();
}

void PlayerMainMessages::Next() {
    window_.nextClick();
}

bool PlayerMainMessages::Playing() const {
    const PlaybackEngine* engine = window_.links_.engine;
    return engine && engine->State() == PlayState::Playing;
}

void PlayerMainMessages::ToggleEqualizer() {
    window_.EkImgBtn3Click();
}

void PlayerMainMessages::TogglePlaylist() {
    window_.EkImgBtn2Click();
}

int PlayerMainMessages::Volume() const {
    return window_.vsslider1->Value;
}

// The slider takes the value (clamped) and the volume is applied, also when it did not move.
void PlayerMainMessages::SetVolume(int volume) {
    auto* slider = window_.vsslider1;
    slider->Value = std::clamp(volume, slider->Min, slider->Max);
    slider->update();
    // Calling the change handler directly applies the volume to the engine and shows the notice
    // even when the clamped value equals the old one, unlike ChangeVolume.
    window_.VsSlider1Change();
}

void PlayerMainMessages::SetBalanceSlider(int balance) {
    window_.vsslider14->SetValue(balance); // its change handler runs when it moved by more than 1
}

int PlayerMainMessages::Position() const {
    return window_.bar->Value;
}

int PlayerMainMessages::Length() const {
    return window_.bar->Max;
}

void PlayerMainMessages::SetPosition(int seconds) {
    // Only the bar moves here; the engine seeks on SeekToPosition, so callers pair the two.
    window_.bar->SetValue(seconds);
}

void PlayerMainMessages::SeekToPosition() {
    window_.barChange();
}

int PlayerMainMessages::CurrentIndex() const {
    const PlaybackEngine* engine = window_.links_.engine;
    return engine ? engine->CurrentIndex() : -1;
}

int PlayerMainMessages::SampleRate() const {
    const PlaybackEngine* engine = window_.links_.engine;
    return engine ? engine->SampleRate() : 0;
}

int PlayerMainMessages::Channels() const {
    const PlaybackEngine* engine = window_.links_.engine;
    return engine ? engine->Channels() : 0;
}

const playlist::PlaylistSet* PlayerMainMessages::Playlist() const {
    const TPlaylistForm* pl = window_.links_.playlistWindow;
    return pl ? pl->playlistSet() : nullptr;
}

void PlayerMainMessages::RepaintPlaylist() {
    if (TPlaylistForm* pl = window_.links_.playlistWindow)
        pl->Repaint();
}

bool PlayerMainMessages::ShuffleOn() const {
    // These read the same play-mode bits that the shuffle and repeat buttons toggle.
    return (window_.PlayMode() & pmShuffle) != 0;
}

bool PlayerMainMessages::RepeatOn() const {
    return (window_.PlayMode() & pmRepeat) != 0;
}

// These only switch on; no request here switches shuffle or repeat off.
void PlayerMainMessages::SetShuffleOn() {
    window_.SetShuffle(true);
}

void PlayerMainMessages::SetRepeatOn() {
    window_.SetRepeat(true);
}

void PlayerMainMessages::ClearVisInWindow() {
    window_.OrvelMain1->VisInWindow = false;
}

void PlayerMainMessages::Restore() {
    window_.Restore();
}

void PlayerMainMessages::FreeStream(std::uint32_t stream) {
    if (PlaybackEngine* engine = window_.links_.engine)
        engine->FreeStreamMessage(stream);
}

} // namespace orvel
