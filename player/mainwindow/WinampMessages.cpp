/*
 * Turns incoming player messages into calls on a MessagePlayer. Command messages take a command id
 * from the low 16 bits of wparam, while user messages pick a request by lparam and read its
 * argument from wparam. A stream-free message is honoured only when the program itself sends it.
 * Texts asked for by playlist row, or as the current title, are answered with the address of a
 * string the dispatcher keeps, so the address stays usable after the call returns.
 */
#include "mainwindow/WinampMessages.h"

#include "playlist/PlaylistSet.h"

#include <limits>

namespace orvel {
namespace {

// A message parameter as a signed number (rows, seconds, volumes), saturated to int.
int AsInt(std::uintptr_t value) {
    // The value is read as signed first, so all bits set reads as -1 rather than a huge row or
    // volume. Values outside int saturate.
    const auto v = static_cast<std::intptr_t>(value);
    if (v > std::numeric_limits<int>::max())
        return std::numeric_limits<int>::max();
    if (v < std::numeric_limits<int>::min())
        return std::numeric_limits<int>::min();
    return static_cast<int>(v);
}

std::intptr_t Address(const std::string& text) {
    // The address holds only while that string is neither changed nor destroyed.
    return reinterpret_cast<std::intptr_t>(text.c_str());
}

// The stored copy of `now`: replaced only when it differs, so its address outlives every call
// that finds the same text.
const std::string& Stable(std::string& stored, const std::string& now) {
    // Assigning only on change keeps the same buffer for repeated requests of the same text; a
    // different text may move it.
    if (stored != now)
        stored = now;
    return stored;
}

} // namespace

std::intptr_t MessageDispatcher::Dispatch(std::uint32_t message, std::uintptr_t wparam,
                                          std::intptr_t lparam, MessageSource source) {
    switch (message) {
    case ORVEL_WM_COMMAND:
        return Command(static_cast<unsigned>(wparam & 0xFFFFu));
    case ORVEL_WM_USER:
        return User(wparam, lparam);
    case ORVEL_MSG_FREE_STREAM:
        // A raw stream handle: only the engine's own fade hand-over may free a stream.
        if (source == MessageSource::Program)
            player_.FreeStream(static_cast<std::uint32_t>(wparam));
        // From any other source nothing is freed and the answer is 0.
        return 0;
    default:
        // The radio connection's status reports reach the engine directly (carrying copies of
        // their texts); as a message they would carry a raw address, which is refused.
        return 0;
    }
}

void MessageDispatcher::Seek(int seconds) {
    player_.SetPosition(seconds);
    player_.SeekToPosition();
}

std::intptr_t MessageDispatcher::Command(unsigned id) {
    switch (id) {
    case ORVEL_CMD_EQUALIZER:
        player_.ToggleEqualizer();
        return 0;
    case ORVEL_CMD_PLAYLIST:
        player_.TogglePlaylist();
        return 0;
    case ORVEL_CMD_PREVIOUS:
        player_.Previous();
        return 0;
    case ORVEL_CMD_PLAY:
        player_.Play();
        return 1;
    case ORVEL_CMD_PAUSE:
        // This request only pauses: it toggles only while playing, so a paused player is not
        // resumed.
        if (player_.Playing())
            player_.PauseToggle();
        return 3;
    case ORVEL_CMD_STOP:
        player_.Stop();
        return 0;
    case ORVEL_CMD_NEXT:
        player_.Next();
        return 0;
    case ORVEL_CMD_VOLUME_UP:
        // The player clamps these steps to the volume slider's range and applies them even at a
        // limit.
        player_.SetVolume(player_.Volume() + 2);
        return 0;
    case ORVEL_CMD_VOLUME_DOWN:
        player_.SetVolume(player_.Volume() - 2);
        return 0;
    case ORVEL_CMD_FORWARD:
        Seek(player_.Position() + 5);
        return 0;
    case ORVEL_CMD_REWIND:
        Seek(player_.Position() - 5);
        return 0;
    default:
        return 0;
    }
}

std::intptr_t MessageDispatcher::User(std::uintptr_t wparam, std::intptr_t lparam) {
    // Both checks run before the switch, so the same message can also make a request.
    if (wparam == ORVEL_WPARAM_VIS_IN_PANEL)
        player_.ClearVisInWindow();
    if (lparam == ORVEL_LPARAM_RESTORE)
        player_.Restore();
    const int argument = AsInt(wparam);
    switch (lparam) {
    case ORVEL_IPC_GETOUTPUTTIME:
        return player_.Position();
    case ORVEL_IPC_JUMPTOTIME:
        // A time beyond the length leaves the bar where it is, but the seek still runs to the
        // bar's current value. With Length 200, an argument of 300 seeks again to the present
        // position.
        if (argument <= player_.Length())
            player_.SetPosition(argument);
        player_.SeekToPosition();
        return 0;
    case ORVEL_IPC_SETVOLUME:
        player_.SetVolume(argument);
        return 0;
    case ORVEL_IPC_SETPANNING:
        player_.SetBalanceSlider(argument);
        return 0;
    case ORVEL_IPC_GETLISTLENGTH: {
        const playlist::PlaylistSet* list = player_.Playlist();
        // Answers the last row index, not the count, so 5 rows give 4. An empty list or a missing
        // one gives -1.
        return list ? list->RowCount() - 1 : -1;
    }
    case ORVEL_IPC_GETLISTPOS:
        return player_.CurrentIndex();
    case ORVEL_IPC_GETINFO:
        switch (wparam) {
        case 0:
            return player_.SampleRate();
        case 1:
            return 128;
        case 2:
            return player_.Channels();
        default:
            return 0;
        }
    case ORVEL_IPC_GETPLAYLISTFILE:
        return RowText(paths_, wparam, true);
    case ORVEL_IPC_GETPLAYLISTTITLE:
        return RowText(titles_, wparam, false);
    case ORVEL_IPC_GETVOLUME:
        return player_.Volume();
    case ORVEL_IPC_REFRESHPLCACHE:
        player_.RepaintPlaylist();
        return 0;
    case ORVEL_IPC_GET_SHUFFLE:
        return player_.ShuffleOn() ? 1 : 0;
    case ORVEL_IPC_GET_REPEAT:
        return player_.RepeatOn() ? 1 : 0;
    case ORVEL_IPC_SET_SHUFFLE:
        player_.SetShuffleOn();
        return 0;
    case ORVEL_IPC_SET_REPEAT:
        player_.SetRepeatOn();
        return 0;
    case ORVEL_IPC_GET_CURRENT_TITLE: {
        const playlist::PlaylistSet* list = player_.Playlist();
        // A missing playlist yields the address of a stored empty text, not 0.
        return Address(Stable(currentTitle_, list ? list->CurrentTitle() : std::string()));
    }
    default:
        return 0;
    }
}

std::intptr_t MessageDispatcher::RowText(std::map<int, std::string>& texts, std::uintptr_t wparam,
                                         bool path) {
    const playlist::PlaylistSet* list = player_.Playlist();
    const auto row = static_cast<std::intptr_t>(wparam);
    // Read as signed, a wparam with the top bit set is negative and refused like any row outside
    // the list.
    if (!list || row < 0 || row >= list->RowCount())
        return 0;
    const playlist::PlaylistEntry* entry = list->Entry(static_cast<int>(row));
    if (!entry)
        return 0;
    // Each row keeps its own stored copy, so texts of different rows never share an address.
    // Entries are not removed here, so the map keeps every row asked for.
    return Address(Stable(texts[static_cast<int>(row)], path ? entry->path : entry->title));
}

} // namespace orvel
