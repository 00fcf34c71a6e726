#pragma once
// The player's settings file, configs/orvel.ini, section "Settings".
//
// Values are read piecemeal at the moments the windows are created, each read against the file
// on disk at that moment, and written all at once at shutdown, in a fixed key order. Until their
// owning windows take them over, the live values are kept here; a window that owns a value
// registers a collector that copies its current value in just before the save.
#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace orvel {

// Play-mode flags as the main window keeps them.
enum PlayModeFlag : unsigned char { pmAdvance = 1, pmShuffle = 2, pmRepeat = 4 };

struct SettingsValues {
    // main window
    bool counting = false;              // Counting: true = elapsed time, false = remaining
    int visIntegerRead = 0;             // VisInteger as read: the entry to tick at start-up
    std::optional<int> visInteger;      // VisInteger to write: the ticked entry, if any
    int balance = 0;                    // balance slider -100..100; stored negated as PanPos
    unsigned char playMode = pmAdvance; // PlayMode flags
    int songPos = 0;                    // SongPos, whole seconds
    bool eqEnabled = false;             // EQEnabled
    int volume = 0;                     // Volume 0..100
    int mainTop = 0, mainHeight = 0, mainLeft = 0;
    std::string skin; // Skin: full path, empty = built-in skin
    int trayMode = 0; // TrayMode: 0 taskbar and tray, 1 only taskbar, 2 only tray
    // equalizer window
    std::array<int, 18> eq{}; // Eq1..Eq18, -15..15
    int preamp = 0;           // Preamp, -12..12
    // playlist window
    int plTop = 0, plIndex = 0, plLeft = 0, plHeight = 0, plWidth = 0;
    std::optional<bool> plVisible; // PLVisible: only "0" and "1" are taken
    int index = 0;                 // Index: current entry of the active playlist
    // DSP manager
    int dsps1 = 0, dsps1Max = 0, dsps1Min = 0, dsps2 = 0, dsps3 = 0, winDsp = 0;
    // settings window
    int device = 0;                      // Device: 0 default, 1 no sound, n >= 2 device n - 1
    std::optional<std::string> language; // Language: written only while a line is selected
};

class TSettings {
public:
    // `path` defaults to configs/orvel.ini of the data folder.
    explicit TSettings(std::string path = {});

    const std::string& path() const { return path_; }
    SettingsValues& values() { return values_; }
    const SettingsValues& values() const { return values_; }

    // One-shot reads of the "Settings" section (a missing file, key or a non-number gives 0 / "").
    int readInt(const char* key) const;
    std::string readText(const char* key) const;

    // On the very first start (no settings file yet) writes the few values a new user needs to
    // hear and see anything: full volume and the playlist window shown. Every other key reads 0
    // or empty as usual. Returns true when it wrote the file.
    bool writeFirstRunDefaults();

    // The reads each window makes at its creation, with the rules of each key.
    void readMainWindowSettings(); // Counting, VisInteger, PlayMode, SongPos, EqEnabled, Volume,
                                   // MainTop, MainLeft, Skin, TrayMode
    void readEqualizerSettings();  // Eq1..Eq18, Preamp
    void
    readPlaylistWindowSettings(); // PLTop, PLIndex, PLLeft, PLHeight, PLWidth, PLVisible, Index
    void readDspSettings();       // DSPS1Max, DSPS1Min, DSPS1, DSPS2, DSPS3, WinDSP
    void readDeviceSetting();     // Device
    std::string readLanguageSetting() const; // Language
    std::string readVisTimer() const;        // VisTimer: read only, never written

    // Windows that own values register here; each collector runs just before the save.
    using Collector = std::function<void(SettingsValues&)>;
    void addCollector(Collector c) { collectors_.push_back(std::move(c)); }

    // Writes every key in the file's fixed order, keeping other keys and sections of the file.
    // The file is replaced atomically; false when it could not be written (the old file stays).
    bool save();

    // "0" false, any other number true, "True"/"False" in any case; anything else false.
    static bool parseBool(const std::string& text);

private:
    std::string path_;
    SettingsValues values_;
    std::vector<Collector> collectors_;
};

} // namespace orvel
