// The engine's side of internet radio: starting a connection, the status reports as the main
// window shows them, taking over and starting the stream, and the titles that follow.
#include "engine/Engine.h"
#include "engine/RadioText.h"
#include "playlist/PlaylistSet.h"

namespace orvel {

void PlaybackEngine::StartRadio(const std::string& url) {
    radioSlot_ = playlist_->CurrentTab();
    radioUrl_ = url;
    radio_ = RadioTexts{};
    reportedTitle_.clear();
    ReadChannelInfo(0);
    RadioReports* reports = this;
    connection_ = std::make_unique<RadioConnection>(url, request_, receiver_.get(), reports);
    connection_->Start();
}

// The row of the playlist and URL that started the connection, when it still exists.
const playlist::PlaylistEntry* PlaybackEngine::RadioRow() const {
    if (!playlist_ || radioSlot_ < 0 || radioSlot_ > playlist_->LastIndex())
        return nullptr;
    for (const playlist::PlaylistEntry& e : playlist_->Slot(radioSlot_).entries)
        if (e.path == radioUrl_)
            return &e;
    return nullptr;
}

void PlaybackEngine::RadioStatus(std::uint64_t request, int code, const std::string& text,
                                 int number) {
    if (shutDown_ || request != request_)
        return;
    view_.RadioStatusReceived(code, text, number);
    HandleRadioStatus(code, text, number);
}

void PlaybackEngine::HandleRadioStatus(int code, const std::string& text, int number) {
    // Every report first: the playlist repaints, the stream title takes the row's title, the
    // title display is rebuilt.
    view_.RepaintPlaylist();
    if (const playlist::PlaylistEntry* row = RadioRow())
        radio_.streamTitle = row->title;
    RefreshTitle();
    switch (code) {
    case kRadioConnecting:
        view_.ShowNotice("connecting...");
        radio_.streamTitle.clear();
        radio_.bitRateText.clear();
        break;
    case kRadioFailed:
        radio_.stationText = "not playing";
        view_.ShowError(kRadioFailedMessage);
        break;
    case kRadioBuffering:
        radio_.stationText = "buffering... " + std::to_string(number) + "%";
        view_.ShowNotice(radio_.stationText);
        break;
    case kRadioStation:
        radio_.stationText = text;
        RadioRowUpdate();
        break;
    case kRadioBitRate:
        radio_.bitRateText = text;
        RadioRowUpdate();
        break;
    case kRadioTitle:
        radio_.streamTitle = text;
        reportedTitle_ = text;
        RadioRowUpdate();
        break;
    default: // kRadioStatusLine: nothing more
        break;
    }
}

void PlaybackEngine::RadioRowUpdate() {
    RefreshTitle();
    if (playlist_)
        playlist_->SetStreamTitle(radioSlot_, radioUrl_, radio_.streamTitle);
}

bool PlaybackEngine::RadioTakeOver(std::uint64_t request, OA_CHANNEL stream) {
    if (shutDown_ || request != request_) {
        OA_StreamFree(stream); // a newer request came first
        return false;
    }
    RetireCurrent(0);
    current_ = stream;
    ReadChannelInfo(stream);
    return true;
}

void PlaybackEngine::RadioStart(std::uint64_t request, OA_CHANNEL stream) {
    if (shutDown_ || request != request_ || stream != current_)
        return;
    OA_ChannelSetSync(stream, OA_SYNC_META, 0, &PlaybackEngine::MetaSync, route_->UserData());
    ReadChannelInfo(stream);
    view_.PublishStream(stream);
    sound_->AttachWinampHook(stream);
    OA_ChannelSetAttribute(stream, OA_ATTRIB_PAN, static_cast<float>(balance_) / 100.0f);
    if (sound_->EqualizerOn())
        sound_->AttachEqualizer(stream);
    if (OA_ChannelPlay(stream, 0)) {
        FadeIn(stream, kFadeInMs, false);
        state_ = PlayState::Playing;
        paused_ = false;
    }
    // A title that arrived before the metadata notification was in place.
    if (const char* meta = OA_ChannelGetTags(stream, OA_TAG_META)) {
        const std::optional<std::string> title = ReadStreamTitle(meta);
        if (title && StationText(*title) != reportedTitle_)
            ShowStreamTitle(StationText(*title));
    }
}

// A title read on this thread, reported as the connection reports one.
void PlaybackEngine::ShowStreamTitle(const std::string& title) {
    view_.RadioStatusReceived(kRadioTitle, title, 0);
    HandleRadioStatus(kRadioTitle, title, 0);
}

void PlaybackEngine::OnMetadata(OA_CHANNEL stream) {
    if (shutDown_ || stream != current_ || kind_ != MediaKind::Stream)
        return;
    const char* meta = OA_ChannelGetTags(stream, OA_TAG_META);
    if (!meta)
        return;
    if (const std::optional<std::string> title = ReadStreamTitle(meta))
        ShowStreamTitle(StationText(*title));
}

} // namespace orvel
