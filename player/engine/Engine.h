#pragma once
// The playback engine: turns the playlist's current entry into a playing stream of the audio
// library (a local audio file, an internet stream or a video file), cross-fades from the old
// stream into the new one, gives every new stream the volume, balance and sound processing, and
// moves on when a track ends.
//
// Threads: the engine belongs to the user-interface thread (the thread that creates it); every
// public function is called there. The audio library's callbacks (end of a track, end of a fade,
// new stream metadata) and the radio connection's reports reach it only as queued calls on that
// thread, carrying copies. Each play or stop request gets a number; work for an older request is
// dropped when it arrives.
#include "engine/AudioPluginTable.h"
#include "engine/CallbackRoute.h"
#include "engine/EngineView.h"
#include "engine/RadioConnect.h"
#include "engine/TitleTexts.h"
#include "media/Classify.h"
#include "media/MediaInfo.h"
#include "playlist/PlaylistEntry.h"
#include "playlist/PlaylistListener.h"

#include "orvel/audio.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

class QObject;

namespace orvel {

namespace playlist {
class PlaylistSet;
}

using media::MediaKind;

enum class PlayState : unsigned char { Paused = 0, Playing = 1, Stopped = 2 };

// How the engine starts the audio library.
struct EngineOptions {
    int device = OA_DEVICE_DEFAULT_OUTPUT; // -1 the system's default output
    std::uint32_t frequency = 44100;
    std::uint32_t initFlags = 0; // OA_DEVICE_MANUAL for tests on the "No sound" device
    void* window = nullptr;
    // Where the add-ons are looked for: core/libvexom.so, then plugins/audio_*.so of each folder.
    std::string coreFolder;
    std::vector<std::string> pluginFolders;
    // The reader of artist and title for the title display (nullptr: titles from file names).
    std::unique_ptr<media::TagReader> tagReader;
};

struct EngineStartResult {
    // False when the audio library is of the wrong version: show `caption` and `text` in an
    // error box and end the program.
    bool ok = true;
    std::string caption, text;
    // The output device could not be opened and the "No sound" device took its place.
    bool silentFallback = false;
};

// What an internet stream has reported so far (the main window's three text holders).
struct RadioTexts {
    std::string streamTitle;
    std::string stationText;
    std::string bitRateText;
};

class PlaybackEngine final : public playlist::PlaybackStarter, private RadioReports {
public:
    // Fixed texts of the engine.
    static constexpr const char* kNoSoundMessage = "The device is set to 'No Sound'";
    static constexpr const char* kCreateFailedMessage = "Couldn't create a resampled stream!";
    static constexpr const char* kPlayFailedMessage = "Can't play the file";
    static constexpr const char* kRadioFailedMessage = "Error: this radio stream can not be played";
    static constexpr const char* kSilentNotice = "No sound device: playing without sound";
    static constexpr const char* kStoppedCaption = "Orvel Player";
    static constexpr const char* kIdleApplicationTitle = "Orvel Media Player";

    // Fade lengths, milliseconds.
    static constexpr int kCrossFadeMs = 4200;
    static constexpr int kFadeInMs = 2500;
    static constexpr int kPauseFadeMs = 1400;
    static constexpr int kStopFadeMs = 300;
    static constexpr int kSeekFadeMs = 500;
    static constexpr int kShutdownFadeMs = 700;
    // The position timer advances this many seconds before the end of a track.
    static constexpr int kNearEndSeconds = 6;

    explicit PlaybackEngine(EngineView& view);
    ~PlaybackEngine() override;
    PlaybackEngine(const PlaybackEngine&) = delete;
    PlaybackEngine& operator=(const PlaybackEngine&) = delete;

    // ---- wiring ----
    // Engine start-up: opens the output (falling back to the "No sound" device when it cannot
    // be opened), checks the library's version, loads the add-ons, sets the library's options.
    EngineStartResult StartUp(EngineOptions options);
    // The playlists it plays from (registers itself as their player); nullptr detaches.
    void AttachPlaylist(playlist::PlaylistSet* playlist);
    // The DSP manager and equalizer, and the video window; nullptr puts stand-ins back.
    void SetSoundChain(SoundChain* chain);
    void SetVideoHooks(VideoHooks* video);

    // ---- operations ----
    // Opens and starts the playlist's current entry. Returns the stream's length in whole
    // seconds, nothing for internet streams and failures.
    std::optional<int> PlayCurrent() override;
    void Next();
    void Previous();
    // The end-of-track move, by PlayMode.
    void Advance();
    void PauseToggle();
    void Stop();
    // The user moved the position slider to `seconds`.
    void Seek(int seconds);
    void SetVolume(int volume);
    // Applies the balance (values 1..9 and -9..-1 count as 0) and returns the value applied.
    int SetBalance(int balance);
    void FadeIn(OA_CHANNEL stream, int milliseconds, bool wait);
    void FadeOut(OA_CHANNEL stream, int milliseconds, bool stop, bool wait);
    // Frees a stream whose fade-out has ended (the message 1345 of the message interface); a
    // handle the engine is not fading out is ignored.
    void FreeStreamMessage(OA_CHANNEL stream);
    // One tick of the position timer (Timer1): taskbar title, slider, near-end advance, time
    // display. Does nothing while the main window is hidden.
    void PositionTick();
    // Rebuilds the title display of what plays, by MediaKind.
    void RefreshTitle();
    // The main window is being destroyed: the current stream fades out over 700 ms (waiting),
    // connections end, every stream is freed. Further operations do nothing.
    void Shutdown();

    // ---- state ----
    OA_CHANNEL CurrentStream() const { return current_; }
    MediaKind Kind() const { return kind_; }
    PlayState State() const { return state_; }
    bool Paused() const { return paused_; }
    int CurrentIndex() const { return currentIndex_; }
    int SampleRate() const { return sampleRate_; } // also the DSP manager's "Default" rate
    int Channels() const { return channels_; }
    int Balance() const { return balance_; }
    const AudioPluginTable& AudioPlugins() const { return plugins_; }
    const TitleTexts& Titles() const { return titles_; }
    const RadioTexts& Radio() const { return radio_; }
    // Streams fading out towards their free.
    std::vector<OA_CHANNEL> FadingStreams() const;
    // True while a radio connection of the newest request runs.
    bool RadioConnecting() const;
    // The number of the newest play or stop request.
    std::uint64_t RequestNumber() const { return request_; }

private:
    // RadioReports, on the user-interface thread.
    void RadioStatus(std::uint64_t request, int code, const std::string& text, int number) override;
    bool RadioTakeOver(std::uint64_t request, OA_CHANNEL stream) override;
    void RadioStart(std::uint64_t request, OA_CHANNEL stream) override;

    void NewRequest();
    void StartRadio(const std::string& url);
    void ReapConnections(bool wait);
    void HandleRadioStatus(int code, const std::string& text, int number);
    void RadioRowUpdate();
    void ShowStreamTitle(const std::string& title);
    void RetireCurrent(int fadeMs);
    void ReadChannelInfo(OA_CHANNEL stream);
    void OnStreamEnded(OA_CHANNEL stream);
    void OnMetadata(OA_CHANNEL stream);
    void FreeEverything();
    int PositionSeconds() const;
    TitleTexts BuildTitles();
    const playlist::PlaylistEntry* RadioRow() const;

    static void EndSync(OA_SYNC, OA_CHANNEL channel, std::uint32_t, void* user);
    static void SlideSync(OA_SYNC, OA_CHANNEL channel, std::uint32_t, void* user);
    static void MetaSync(OA_SYNC, OA_CHANNEL channel, std::uint32_t, void* user);

    EngineView& view_;
    SoundChain* sound_;
    VideoHooks* video_;
    NoSoundChain noSound_;
    NoVideo noVideo_;
    playlist::PlaylistSet* playlist_ = nullptr;
    std::unique_ptr<QObject> receiver_;
    std::unique_ptr<CallbackRoute> route_;
    std::unique_ptr<media::TagReader> tagReader_;
    AudioPluginTable plugins_;
    bool libraryOpen_ = false;
    bool silent_ = false; // playing on the "No sound" device for want of an output
    bool silentNoticed_ = false;
    bool shutDown_ = false;

    OA_CHANNEL current_ = 0;
    OA_SYNC endSync_ = 0;
    std::set<OA_CHANNEL> fading_;
    MediaKind kind_ = MediaKind::Audio;
    PlayState state_ = PlayState::Stopped;
    bool paused_ = false;
    int currentIndex_ = -1;
    int sampleRate_ = 0;
    int channels_ = 0;
    int balance_ = 0;
    std::uint64_t request_ = 0;
    TitleTexts titles_;
    std::string currentPath_; // what the current stream was opened from

    // The newest radio connection, and older ones still ending.
    std::unique_ptr<RadioConnection> connection_;
    std::vector<std::unique_ptr<RadioConnection>> retired_;
    // Where the radio's reports go: the playlist and URL that started it.
    int radioSlot_ = 0;
    std::string radioUrl_;
    RadioTexts radio_;
    std::string reportedTitle_;
};

} // namespace orvel
