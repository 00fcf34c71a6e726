/*
 * Plays the playlist's current entry through the audio library and keeps the engine's view up to
 * date. PlayCurrent creates, configures and fades in a stream, while the previous stream fades out
 * in fading_ and is freed when its volume slide ends. The library's end, slide and metadata
 * callbacks run on its threads and only post work through route_ to the user-interface thread.
 * PositionTick updates the position and time text and starts the next entry near a track's end.
 * Shutdown and then the destructor cancel requests, join radio connections and free every stream.
 */
#include "engine/Engine.h"

#include "media/Format.h"
#include "media/InfoText.h"
#include "playlist/PlaylistSet.h"

#include <algorithm>
#include <cfenv>
#include <chrono>
#include <cmath>
#include <QObject>
#include <thread>

namespace orvel {
namespace {

// Non-finite or non-positive values become 0 before rounding, so a failed conversion shows as 0
// seconds: 187.6 gives 188.
int RoundedSeconds(double seconds) {
    return static_cast<int>(
        media::RoundHalfEven(std::isfinite(seconds) && seconds > 0 ? seconds : 0));
}

// Blocks the calling thread for the whole time.
void Sleep(int milliseconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

} // namespace

// sound_ and video_ start on the built-in no-op objects, so they can be called without checks.
// route_ is built after receiver_ because it takes receiver_'s address.
PlaybackEngine::PlaybackEngine(EngineView& view)
    : view_(view), sound_(&noSound_), video_(&noVideo_), receiver_(std::make_unique<QObject>()),
      route_(std::make_unique<CallbackRoute>(receiver_.get(), this)) {}

// The route goes first, so late callbacks post nothing. Then connections are cancelled and joined,
// streams are freed, the playlist is detached, and add-ons are freed before the library closes.
PlaybackEngine::~PlaybackEngine() {
    route_.reset(); // no callback posts to this engine any more
    NewRequest();
    shutDown_ = true;
    ReapConnections(true);
    FreeEverything();
    if (playlist_)
        playlist_->SetPlayer(nullptr);
    plugins_.FreeAll();
    if (libraryOpen_)
        OA_Free();
}

// ---- wiring ----

EngineStartResult PlaybackEngine::StartUp(EngineOptions options) {
    EngineStartResult result;
    // The output device; without one, the "No sound" device keeps time so that playback and
    // everything that follows it still work, silently.
    if (OA_Init(options.device, options.frequency, options.initFlags, options.window, nullptr)) {
        // Only an init made here is undone later, so a library that was already initialized leaves
        // libraryOpen_ false.
        libraryOpen_ = true;
    } else if (OA_ErrorGetCode() != OA_ERROR_ALREADY && options.device != OA_DEVICE_NOSOUND &&
               OA_Init(OA_DEVICE_NOSOUND, options.frequency, options.initFlags, options.window,
                       nullptr)) {
        libraryOpen_ = true;
        // silent_ makes the first successful play show kSilentNotice.
        silent_ = true;
        result.silentFallback = true;
    }
    tagReader_ = std::move(options.tagReader);

    AudioVersionProblem problem;
    // A refused version returns before add-ons are loaded or buffers are configured, and the
    // caller receives the caption and text to show.
    if (!AudioVersionAccepted(OA_GetVersion(), &problem)) {
        result.ok = false;
        result.caption = problem.caption;
        result.text = problem.text;
        return result;
    }

    LoadAudioAddOns(AudioAddOnFiles(options.coreFolder, options.pluginFolders), plugins_);

    OA_SetConfig(OA_CONFIG_NET_BUFFER, 300);
    OA_SetConfig(OA_CONFIG_BUFFER, 700);
    OA_SetConfig(OA_CONFIG_NET_PREBUF, 0);

    // The process keeps its priority: the library's output thread is the one that must not
    // starve, and it runs at the sound server's pace.
    video_->RegisterDecoder();
    // Floating-point exceptions stay masked (the default here; plug-ins may have changed it).
    std::fenv_t environment;
    // feholdexcept saves the environment, clears the status flags and installs non-stop mode, so
    // floating-point errors yield special values rather than traps.
    std::feholdexcept(&environment);
    return result;
}

void PlaybackEngine::AttachPlaylist(playlist::PlaylistSet* playlist) {
    // A different previous playlist is detached first so that it no longer points at this engine.
    if (playlist_ && playlist_ != playlist)
        playlist_->SetPlayer(nullptr);
    playlist_ = playlist;
    if (playlist_)
        playlist_->SetPlayer(this);
}

void PlaybackEngine::SetSoundChain(SoundChain* chain) {
    // A null chain falls back to noSound_, so sound_ is never null.
    sound_ = chain ? chain : &noSound_;
}

void PlaybackEngine::SetVideoHooks(VideoHooks* video) {
    video_ = video ? video : &noVideo_;
}

// ---- requests ----

void PlaybackEngine::NewRequest() {
    // Each operation bumps request_ and cancels the connecting radio. The connection waits in
    // retired_ until it can be joined, and the ones already finished are joined now.
    ++request_;
    if (connection_) {
        connection_->Cancel();
        retired_.push_back(std::move(connection_));
    }
    ReapConnections(false);
}

void PlaybackEngine::ReapConnections(bool wait) {
    for (auto it = retired_.begin(); it != retired_.end();) {
        // With wait set, every connection is joined and this blocks until each ends; otherwise
        // only finished ones are joined.
        if (wait || (*it)->Finished()) {
            (*it)->Join();
            it = retired_.erase(it);
        } else {
            ++it;
        }
    }
}

bool PlaybackEngine::RadioConnecting() const {
    return connection_ && !connection_->Finished();
}

// The current stream stops being current: it fades out to its stop and is freed when the fade
// has ended, or is freed at once. Its end notification goes with it.
void PlaybackEngine::RetireCurrent(int fadeMs) {
    if (!current_)
        return;
    // current_ is cleared first, so later callbacks for the old stream no longer match it.
    const OA_CHANNEL old = current_;
    current_ = 0;
    // Removing the end sync stops the old stream's end from advancing the playlist.
    if (endSync_) {
        OA_ChannelRemoveSync(old, endSync_);
        endSync_ = 0;
    }
    if (fadeMs <= 0) {
        OA_StreamFree(old);
        return;
    }
    fading_.insert(old);
    // The one-time slide sync is set before the fade starts, so the end of this slide posts
    // FreeStreamMessage for the stream.
    OA_ChannelSetSync(old, OA_SYNC_SLIDE | OA_SYNC_ONETIME, 0, &PlaybackEngine::SlideSync,
                      route_->UserData());
    FadeOut(old, fadeMs, true, false);
}

void PlaybackEngine::ReadChannelInfo(OA_CHANNEL stream) {
    // On a null stream or a failed query, both rate and channel count become 0.
    OA_CHANNELINFO info{};
    if (stream && OA_ChannelGetInfo(stream, &info)) {
        sampleRate_ = static_cast<int>(info.freq);
        channels_ = static_cast<int>(info.chans);
    } else {
        sampleRate_ = 0;
        channels_ = 0;
    }
}

// ---- operations ----

std::optional<int> PlaybackEngine::PlayCurrent() {
    // Returns the new track's length in seconds. Radio streams, unsupported files and failures
    // return nothing, and errors are shown through the view.
    if (shutDown_ || !playlist_)
        return std::nullopt;
    NewRequest();
    view_.StopTimers();
    // Playing is refused while the settings select the No Sound device, before the old stream is
    // touched.
    if (view_.NoSoundSelected()) {
        view_.ShowError(kNoSoundMessage);
        return std::nullopt;
    }
    video_->ResetOption();
    const std::string path = playlist_->CurrentPath();
    const bool stream = media::IsInternetStream(path);
    // The cross-fade; an internet stream replaces the old stream at once.
    RetireCurrent(stream ? 0 : kCrossFadeMs);
    if (kind_ == MediaKind::Video)
        video_->Hide();
    view_.SetPositionVisible(false);
    view_.SetTimeText("0000");
    playlist_->ScrollToCurrent();
    // currentIndex_ is what Next, Previous and Advance later start from.
    currentIndex_ = playlist_->SyncCurrentToPath();
    currentPath_ = path;

    if (stream) {
        StartRadio(path);
        kind_ = MediaKind::Stream;
        view_.StartTimers();
        view_.SetPosition(0);
        view_.SetPositionVisible(false);
        return std::nullopt;
    }
    const bool video = media::IsVideo(path);
    if (video) {
        kind_ = MediaKind::Video;
        video_->Prepare();
    } else if (!media::IsAudio(path)) {
        return std::nullopt;
    }
    view_.SetPositionVisible(true);
    kind_ = MediaKind::Audio;

    // current_ takes the handle even when creation failed, in which case it is 0.
    const OA_CHANNEL handle = OA_StreamCreateFile(0, path.c_str(), 0, 0, 0);
    current_ = handle;
    ReadChannelInfo(handle);
    if (!handle) {
        view_.ShowError(kCreateFailedMessage);
        return std::nullopt;
    }
    const int length =
        RoundedSeconds(OA_ChannelBytes2Seconds(handle, OA_ChannelGetLength(handle, OA_POS_BYTE)));
    view_.SetPositionMax(length);
    // The end sync posts OnStreamEnded, and RetireCurrent or Stop remove it again.
    endSync_ =
        OA_ChannelSetSync(handle, OA_SYNC_END, 0, &PlaybackEngine::EndSync, route_->UserData());
    view_.PublishStream(handle);
    sound_->ApplyToStream(handle);
    // Balance maps to pan by dividing by 100, and a swapped channel setting inverts the pan:
    // balance 40 gives 0.4, or -0.4 when swapped.
    const float pan = static_cast<float>(balance_) / 100.0f;
    OA_ChannelSetAttribute(handle, OA_ATTRIB_PAN, sound_->SwapChannel() ? -pan : pan);
    const double rate = sampleRate_;
    // The values are derived from the stream's rate: at 44100 Hz they are 22050, 66150 and 441.
    sound_->ResetRate(static_cast<int>(media::RoundHalfEven(rate * 0.5)),
                      static_cast<int>(media::RoundHalfEven(rate * 1.5)),
                      static_cast<int>(media::RoundHalfEven(rate * 0.01)), sampleRate_);
    if (sound_->EqualizerOn())
        sound_->AttachEqualizer(handle);
    if (video) {
        // kind_ was set to Audio above for every file, so a video is marked as Video again here.
        kind_ = MediaKind::Video;
        video_->Show(handle);
        view_.RestoreFromTray();
    }

    // On failure, the position and title are hidden and the error is shown, and no timers start.
    if (!OA_ChannelPlay(handle, 0)) {
        view_.SetPositionVisible(false);
        view_.HideTitle();
        view_.ShowError(kPlayFailedMessage);
        return std::nullopt;
    }
    RefreshTitle();
    // FadeIn starts from volume 0 and slides to the slider's volume over kFadeInMs.
    FadeIn(handle, kFadeInMs, false);
    state_ = PlayState::Playing;
    paused_ = false;
    view_.StartTimers();
    // The silent-fallback notice appears only on the first successful play.
    if (silent_ && !silentNoticed_) {
        silentNoticed_ = true;
        view_.ShowNotice(kSilentNotice);
    }
    return length;
}

void PlaybackEngine::Next() {
    // The playlist decides from currentIndex_ and the play mode bits whether an entry follows, and
    // PlayCurrent runs only when it does.
    if (!shutDown_ && playlist_ && playlist_->Next(currentIndex_, view_.PlayMode()))
        PlayCurrent();
}

void PlaybackEngine::Previous() {
    if (!shutDown_ && playlist_ && playlist_->Previous(currentIndex_, view_.PlayMode()))
        PlayCurrent();
}

void PlaybackEngine::Advance() {
    if (!shutDown_ && playlist_ && playlist_->EndOfTrack(currentIndex_, view_.PlayMode()))
        PlayCurrent();
}

void PlaybackEngine::PauseToggle() {
    if (shutDown_ || !current_)
        return;
    // To resume, the stream plays again and FadeIn raises it from 0 to the slider's volume.
    if (paused_) {
        OA_ChannelPlay(current_, 0);
        state_ = PlayState::Playing;
        FadeIn(current_, kPauseFadeMs, false);
        paused_ = false;
    } else {
        // A stopped stream has nothing to pause.
        if (state_ != PlayState::Playing)
            return;
        state_ = PlayState::Paused;
        OA_ChannelPause(current_);
        FadeOut(current_, kPauseFadeMs, false, false);
        paused_ = true;
    }
    view_.StartPositionTimer();
}

void PlaybackEngine::Stop() {
    if (shutDown_)
        return;
    // Stop also cancels a radio connection that is still opening.
    NewRequest();
    view_.SetPositionVisible(false);
    state_ = PlayState::Stopped;
    paused_ = false;
    view_.SetCaption(kStoppedCaption);
    view_.SetApplicationTitle(kStoppedCaption);
    view_.HideTitle();
    if (current_) {
        // A stopped stream loses its end notification; it stays current until the next start.
        if (endSync_) {
            OA_ChannelRemoveSync(current_, endSync_);
            endSync_ = 0;
        }
        // The stream slides to OA_SLIDE_STOP and keeps its handle; RetireCurrent or FreeEverything
        // frees it later.
        FadeOut(current_, kStopFadeMs, true, false);
    }
    if (kind_ == MediaKind::Video)
        video_->Hide();
    // kind_ goes back to Audio, so the next start or tick treats the entry as a file.
    kind_ = MediaKind::Audio;
    view_.SetTimeText("0000");
}

void PlaybackEngine::Seek(int seconds) {
    if (shutDown_ || !current_)
        return;
    // The volume dips without stopping, the position jumps, and FadeIn raises the volume from 0
    // back to the slider's volume.
    FadeOut(current_, kSeekFadeMs, false, false);
    // A negative second count seeks to 0, and a negative byte result leaves the position alone.
    const std::int64_t bytes = OA_ChannelSeconds2Bytes(current_, std::max(0, seconds));
    if (bytes >= 0)
        OA_ChannelSetPosition(current_, static_cast<std::uint64_t>(bytes), OA_POS_BYTE);
    FadeIn(current_, kSeekFadeMs, false);
}

void PlaybackEngine::SetVolume(int volume) {
    // Volume 75 sets 0.75 after clamping to 0..100. Without a stream nothing is stored, and the
    // next FadeIn reads the slider.
    if (current_)
        OA_ChannelSetAttribute(current_, OA_ATTRIB_VOL,
                               static_cast<float>(std::clamp(volume, 0, 100)) / 100.0f);
}

int PlaybackEngine::SetBalance(int balance) {
    balance = std::clamp(balance, -100, 100);
    // Values from -9 to 9 snap to the centre: 150 becomes 100, -7 becomes 0, and -40 stays.
    // balance_ is stored even without a stream, for the next PlayCurrent.
    if (balance >= -9 && balance <= 9)
        balance = 0;
    balance_ = balance;
    if (current_) {
        const float pan = static_cast<float>(balance) / 100.0f;
        OA_ChannelSetAttribute(current_, OA_ATTRIB_PAN, sound_->SwapChannel() ? -pan : pan);
    }
    sound_->FollowBalance(balance);
    return balance;
}

void PlaybackEngine::FadeIn(OA_CHANNEL stream, int milliseconds, bool wait) {
    if (!stream)
        return;
    OA_ChannelSetAttribute(stream, OA_ATTRIB_VOL, 0.0f);
    const float volume = static_cast<float>(std::clamp(view_.Volume(), 0, 100)) / 100.0f;
    OA_ChannelSlideAttribute(stream, OA_ATTRIB_VOL, volume,
                             static_cast<std::uint32_t>(std::max(0, milliseconds)));
    // wait sleeps 2 ms beyond the fade, so a 500 ms fade sleeps 502 ms.
    if (wait)
        Sleep(milliseconds + 2);
}

void PlaybackEngine::FadeOut(OA_CHANNEL stream, int milliseconds, bool stop, bool wait) {
    if (!stream)
        return;
    // stop picks OA_SLIDE_STOP as the target instead of silence.
    OA_ChannelSlideAttribute(stream, OA_ATTRIB_VOL, stop ? OA_SLIDE_STOP : 0.0f,
                             static_cast<std::uint32_t>(std::max(0, milliseconds)));
    if (wait)
        Sleep(milliseconds + 2);
}

void PlaybackEngine::FreeStreamMessage(OA_CHANNEL stream) {
    // Streams not in fading_, including ones already freed, are ignored, so a repeated message
    // frees nothing twice.
    if (fading_.count(stream) == 0)
        return;
    // A slide that ended just before the fade began may have sent this: while the fade still
    // runs, wait for its own end.
    if (OA_ChannelIsSliding(stream, OA_ATTRIB_VOL)) {
        OA_ChannelSetSync(stream, OA_SYNC_SLIDE | OA_SYNC_ONETIME, 0, &PlaybackEngine::SlideSync,
                          route_->UserData());
        // The second check covers a slide that ended between the first check and the new sync. No
        // sync would then fire, so the stream is freed now.
        if (OA_ChannelIsSliding(stream, OA_ATTRIB_VOL))
            return;
    }
    fading_.erase(stream);
    OA_StreamFree(stream);
}

std::vector<OA_CHANNEL> PlaybackEngine::FadingStreams() const {
    return {fading_.begin(), fading_.end()};
}

void PlaybackEngine::OnStreamEnded(OA_CHANNEL stream) {
    // Only the current file stream advances, and only while playing; radio ends, old streams and
    // paused or stopped tracks are ignored.
    if (shutDown_ || stream != current_ || kind_ == MediaKind::Stream ||
        state_ != PlayState::Playing)
        return;
    Advance();
}

int PlaybackEngine::PositionSeconds() const {
    // Reads the library position directly, which PositionTick uses for radio streams because their
    // bar is not updated.
    return RoundedSeconds(
        OA_ChannelBytes2Seconds(current_, OA_ChannelGetPosition(current_, OA_POS_BYTE)));
}

void PlaybackEngine::PositionTick() {
    // Nothing updates while the main window is hidden, including the near-end advance.
    if (shutDown_ || !view_.MainWindowVisible())
        return;
    if (view_.ScrollTitleInTaskbar()) {
        titles_.titleText = RotateTitle(titles_.titleText);
        view_.SetApplicationTitle(titles_.titleText);
    } else {
        view_.SetApplicationTitle(kIdleApplicationTitle);
    }
    if (state_ == PlayState::Stopped || !current_) {
        view_.SetTimeText("0000");
        return;
    }
    if (kind_ != MediaKind::Stream) {
        view_.SetPosition(PositionSeconds());
        // TrackNearEnd: the next entry starts during the last seconds of this one.
        if (state_ == PlayState::Playing &&
            view_.Position() >= view_.PositionMax() - kNearEndSeconds) {
            Advance();
            return;
        }
    }
    // For files, the bar was just set, so its value is reused.
    const int position = kind_ == MediaKind::Stream ? PositionSeconds() : view_.Position();
    view_.SetTimeText(TimeDisplayText(view_.Counting(), kind_, view_.PositionMax(), position));
}

// ---- titles ----

TitleTexts PlaybackEngine::BuildTitles() {
    if (kind_ == MediaKind::Stream)
        return StreamTitleTexts(currentIndex_, radio_.streamTitle, radio_.stationText,
                                radio_.bitRateText, sampleRate_);
    // The file's end position serves as its size, and -1 or 0 gives 0.
    const std::int64_t end = current_ ? OA_StreamGetFilePosition(current_, OA_FILEPOS_END) : -1;
    const std::uint64_t fileSize = end > 0 ? static_cast<std::uint64_t>(end) : 0;
    if (kind_ == MediaKind::Video) {
        const playlist::PlaylistEntry* row = playlist_ ? playlist_->Entry(currentIndex_) : nullptr;
        return VideoTitleTexts(currentIndex_, row ? row->title : std::string(), fileSize,
                               row ? row->lengthText : std::string());
    }
    AudioTitleFacts facts;
    facts.index = currentIndex_;
    if (tagReader_) {
        facts.artist = media::ArtistText(currentPath_, *tagReader_);
        facts.lengthText = media::LengthText(tagReader_->Length());
        facts.titleLine = media::TitleLine(currentPath_, *tagReader_);
    } else {
        facts.artist = std::string(media::BaseName(currentPath_));
    }
    const double seconds =
        current_ ? OA_ChannelBytes2Seconds(current_, OA_ChannelGetLength(current_, OA_POS_BYTE))
                 : 0.0;
    // The length is passed in milliseconds: 250 seconds becomes 250000, and a zero length passes
    // 0.
    facts.bitRate = media::BitRate(fileSize, seconds > 0 ? seconds * 1000.0 : 0.0);
    facts.sampleRate = sampleRate_;
    facts.fileSize = fileSize;
    return AudioTitleTexts(facts);
}

void PlaybackEngine::RefreshTitle() {
    if (shutDown_)
        return;
    // titles_ keeps the texts so that PositionTick can rotate titleText.
    titles_ = BuildTitles();
    view_.ShowTitle(titles_);
}

// ---- shutdown ----

void PlaybackEngine::FreeEverything() {
    if (current_) {
        OA_StreamFree(current_);
        current_ = 0;
        // endSync_ belonged to the freed stream, so it is dropped with it.
        endSync_ = 0;
    }
    for (const OA_CHANNEL stream : fading_)
        OA_StreamFree(stream);
    fading_.clear();
}

void PlaybackEngine::Shutdown() {
    // Shutdown runs once, and the destructor repeats its steps later with nothing left to free.
    if (shutDown_)
        return;
    NewRequest();
    // shutDown_ is set before the fade, so operations and stream ends posted meanwhile return
    // without acting.
    shutDown_ = true;
    // Only a playing stream gets the blocking fade of kShutdownFadeMs plus 2 ms; any other stream
    // is freed at once.
    if (current_ && OA_ChannelIsActive(current_) == OA_ACTIVE_PLAYING)
        FadeOut(current_, kShutdownFadeMs, true, true);
    ReapConnections(true);
    FreeEverything();
}

// ---- library callbacks: each posts to the user-interface thread ----

void PlaybackEngine::EndSync(OA_SYNC, OA_CHANNEL channel, std::uint32_t, void* user) {
    // Runs on a library thread, copies only the channel into the posted work, and posts nothing
    // once route_ is gone.
    CallbackRoute::Post(user, [channel](void* engine) {
        static_cast<PlaybackEngine*>(engine)->OnStreamEnded(channel);
    });
}

void PlaybackEngine::SlideSync(OA_SYNC, OA_CHANNEL channel, std::uint32_t, void* user) {
    CallbackRoute::Post(user, [channel](void* engine) {
        static_cast<PlaybackEngine*>(engine)->FreeStreamMessage(channel);
    });
}

void PlaybackEngine::MetaSync(OA_SYNC, OA_CHANNEL channel, std::uint32_t, void* user) {
    CallbackRoute::Post(user, [channel](void* engine) {
        static_cast<PlaybackEngine*>(engine)->OnMetadata(channel);
    });
}

} // namespace orvel
