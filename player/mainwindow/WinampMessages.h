#pragma once
// The main window's message interface: the Winamp command identifiers and WM_USER query codes
// that plug-ins send (orvel/messages.h), the restore request of a second instance, and the
// player's own stream message. One dispatcher, on the user-interface thread; it drives the
// player through MessagePlayer, which the main window implements (tests use a fake).
#include "orvel/messages.h"

#include <cstdint>
#include <map>
#include <string>

namespace orvel {

namespace playlist {
class PlaylistSet;
}

// Who sent a message. Messages that carry raw handles or addresses are taken only from inside
// the program.
enum class MessageSource { Program, PlugIn };

// What the messages act on: the main window's controls and handlers.
class MessagePlayer {
public:
    virtual ~MessagePlayer() = default;

    // The transport buttons' handlers.
    virtual void Previous() = 0;
    virtual void Play() = 0;
    virtual void PauseToggle() = 0;
    virtual void Stop() = 0;
    virtual void Next() = 0;
    virtual bool Playing() const = 0;
    // The equalizer and playlist buttons.
    virtual void ToggleEqualizer() = 0;
    virtual void TogglePlaylist() = 0;

    // The volume slider (0..100): a value is clamped by the slider and applied to the sound.
    virtual int Volume() const = 0;
    virtual void SetVolume(int volume) = 0;
    // The balance slider (-100..100), set as the skin slider sets itself: clamped, and applied
    // when it moves by more than 1.
    virtual void SetBalanceSlider(int balance) = 0;
    // The position slider, whole seconds: its maximum is the length. SetPosition moves the
    // thumb (clamped) without seeking; SeekToPosition seeks to the thumb.
    virtual int Position() const = 0;
    virtual int Length() const = 0;
    virtual void SetPosition(int seconds) = 0;
    virtual void SeekToPosition() = 0;

    // What plays.
    virtual int CurrentIndex() const = 0;
    virtual int SampleRate() const = 0;
    virtual int Channels() const = 0;
    // The playlists (nullptr before the playlist window exists).
    virtual const playlist::PlaylistSet* Playlist() const = 0;
    virtual void RepaintPlaylist() = 0;

    // The play-mode flags and their toggle buttons.
    virtual bool ShuffleOn() const = 0;
    virtual bool RepeatOn() const = 0;
    virtual void SetShuffleOn() = 0;
    virtual void SetRepeatOn() = 0;

    // Visualization frames back into the main window's panel.
    virtual void ClearVisInWindow() = 0;
    // The restore request: the player comes back from the notification area or a minimise.
    virtual void Restore() = 0;
    // A stream whose fade-out has ended is freed.
    virtual void FreeStream(std::uint32_t stream) = 0;
};

class MessageDispatcher {
public:
    explicit MessageDispatcher(MessagePlayer& player) : player_(player) {}

    // Handles one message on the user-interface thread and answers its result.
    std::intptr_t Dispatch(std::uint32_t message, std::uintptr_t wparam, std::intptr_t lparam,
                           MessageSource source = MessageSource::Program);

private:
    std::intptr_t Command(unsigned id);
    std::intptr_t User(std::uintptr_t wparam, std::intptr_t lparam);
    std::intptr_t RowText(std::map<int, std::string>& texts, std::uintptr_t wparam, bool path);
    void Seek(int seconds);

    MessagePlayer& player_;
    // The texts handed out by address, one per row: a text is replaced only when its row no
    // longer holds it, so an address stays good until the row changes.
    std::map<int, std::string> paths_, titles_;
    std::string currentTitle_;
};

} // namespace orvel
