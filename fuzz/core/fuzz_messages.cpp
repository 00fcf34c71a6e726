// Window messages from plug-ins: any message, parameters and order, against a playlist that
// changes between them. Texts answered by address must read back as the row's text; counts and
// positions must stay within what the player holds.
#include "mainwindow/WinampMessages.h"
#include "playlist/PlaylistSet.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// The window's controls with their ranges.
class Player final : public orvel::MessagePlayer {
public:
    // These fields hold the player state that plug-in messages can read or change; length 120
    // bounds SetPosition.
    int volume = 50, balance = 0, position = 0, length = 120;
    bool shuffle = false, repeat = false, playing = false;
    const orvel::playlist::PlaylistSet* list = nullptr;

    void Previous() override {}
    void Play() override { playing = true; }
    void PauseToggle() override { playing = !playing; }
    void Stop() override { playing = false; }
    void Next() override {}
    bool Playing() const override { return playing; }
    void ToggleEqualizer() override {}
    void TogglePlaylist() override {}
    int Volume() const override { return volume; }
    // The setters clamp the way the window's controls do.
    void SetVolume(int v) override { volume = std::clamp(v, 0, 100); }
    void SetBalanceSlider(int b) override { balance = std::clamp(b, -100, 100); }
    int Position() const override { return position; }
    int Length() const override { return length; }
    void SetPosition(int s) override { position = std::clamp(s, 0, length); }
    void SeekToPosition() override {}
    // -1 stands for "no current row" when no playlist is attached.
    int CurrentIndex() const override { return list ? list->CurrentEntry() : -1; }
    int SampleRate() const override { return 44100; }
    int Channels() const override { return 2; }
    const orvel::playlist::PlaylistSet* Playlist() const override { return list; }
    void RepaintPlaylist() override {}
    bool ShuffleOn() const override { return shuffle; }
    bool RepeatOn() const override { return repeat; }
    void SetShuffleOn() override { shuffle = true; }
    void SetRepeatOn() override { repeat = true; }
    void ClearVisInWindow() override {}
    void Restore() override {}
    // Aborting here turns any FreeStream call reached from a plug-in message, including
    // ORVEL_MSG_FREE_STREAM, into a fuzzer failure.
    void FreeStream(std::uint32_t) override { std::abort(); } // never from a plug-in
};

// Take copies at most sizeof(T) bytes and stops at the end of the input. With 3 bytes left for an
// 8-byte value, only the first 3 bytes are filled and the rest stay zero.
template <class T> T Take(const uint8_t*& data, size_t& size) {
    T value{};
    const size_t n = std::min(size, sizeof value);
    std::memcpy(&value, data, n);
    data += n;
    size -= n;
    return value;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    orvel::playlist::PlaylistSet list;
    Player player;
    player.list = &list;
    orvel::MessageDispatcher dispatcher(player);
    while (size > 0) {
        // The low three bits of op pick the step: 0 to 2 change the playlist, and 3 to 7 send a
        // message.
        const auto op = Take<uint8_t>(data, size);
        // Some steps change the playlist: rows come, are renamed or go.
        switch (op % 8) {
        case 0:
            list.AddPath("/music/" + std::to_string(op) + ".mp3", -1);
            continue;
        case 1:
            // op % 5 may name a row that does not exist; the title length is op itself, which is
            // 1, 9, up to 249 here.
            list.SetEntryTitle(op % 5, std::string(op, 't'));
            continue;
        case 2:
            // Because op % 8 is 2 here, op % 4 is always 2, so each removal targets row 2.
            list.RemoveRows({op % 4});
            continue;
        default:
            break;
        }
        static const std::uint32_t kMessages[] = {ORVEL_WM_COMMAND, ORVEL_WM_USER,
                                                  ORVEL_MSG_FREE_STREAM, ORVEL_MSG_RADIO_STATUS};
        // Bits 3 and 4 of op choose among the four message kinds.
        const std::uint32_t message = kMessages[(op >> 3) % 4];
        const auto wparam = Take<std::uintptr_t>(data, size);
        auto lparam = Take<std::intptr_t>(data, size);
        // lparam % 4000 lies within -3999 to 3999, so std::abs cannot overflow, and the result 0
        // to 3999 often hits a real IPC code.
        if (op & 0x80)
            lparam = std::abs(lparam % 4000); // mostly real codes
        const std::intptr_t result =
            dispatcher.Dispatch(message, wparam, lparam, orvel::MessageSource::PlugIn);
        // Only ORVEL_WM_USER answers are checked; the other messages must simply not fault.
        if (message != ORVEL_WM_USER)
            continue;
        // Casting to a signed type turns huge wparam values negative, so they count as no row.
        const auto row = static_cast<std::intptr_t>(wparam);
        const orvel::playlist::PlaylistEntry* entry =
            row >= 0 && row < list.RowCount() ? list.Entry(static_cast<int>(row)) : nullptr;
        switch (lparam) {
        case ORVEL_IPC_GETPLAYLISTFILE:
        case ORVEL_IPC_GETPLAYLISTTITLE: {
            if (!entry) {
                if (result != 0)
                    std::abort();
                break;
            }
            const std::string& text =
                lparam == ORVEL_IPC_GETPLAYLISTFILE ? entry->path : entry->title;
            // The result is read as the address of a C string and must equal the row's path or
            // title; 0 for an existing row fails.
            if (result == 0 || text != reinterpret_cast<const char*>(result))
                std::abort();
            break;
        }
        case ORVEL_IPC_GETLISTLENGTH:
            // The answer checked is RowCount() - 1, for example 2 when three rows are held.
            if (result != list.RowCount() - 1)
                std::abort();
            break;
        case ORVEL_IPC_GETVOLUME:
            if (result < 0 || result > 100)
                std::abort();
            break;
        default:
            break;
        }
    }
    return 0;
}
