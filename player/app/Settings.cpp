/*
 * Reads and writes the "Settings" section of the player's ini file. Every read goes straight to
 * the file on disk through the platform ini helpers and fills `values_` with one window's keys at
 * a time. `save` first runs each registered collector so the windows can copy their live values
 * into `values_`. It then loads the existing file, overwrites the owned keys in a fixed order and
 * writes it back, so other sections and keys the code does not write survive.
 */
#include "app/Settings.h"

#include "orvel/platform/Ini.h"
#include "orvel/platform/Paths.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <filesystem>

namespace orvel {
namespace {

constexpr const char* kSection = "Settings";

// Strips spaces and tabs from both ends, and an all-blank string gives empty. For example, "  1\t"
// finds b = 2 and last = 2, so it keeps one character: "1".
std::string trimmed(const std::string& s) {
    const auto b = s.find_first_not_of(" \t");
    if (b == std::string::npos)
        return {};
    return s.substr(b, s.find_last_not_of(" \t") - b + 1);
}

} // namespace

// An empty path selects configFile("orvel.ini").
TSettings::TSettings(std::string path)
    : path_(path.empty() ? platform::configFile("orvel.ini") : std::move(path)) {}

int TSettings::readInt(const char* key) const {
    return platform::iniReadInt(path_, kSection, key);
}

std::string TSettings::readText(const char* key) const {
    return platform::iniReadString(path_, kSection, key);
}

// Examples: " +5 " trims to "+5", skips the plus and parses 5, giving true. "-1" gives true and
// "0" gives false. "1x" stops parsing before 'x', so ptr is not at the end and the result is
// false.
bool TSettings::parseBool(const std::string& text) {
    const std::string t = trimmed(text);
    if (platform::equalsIgnoreCase(t, "true"))
        return true;
    if (t.empty() || platform::equalsIgnoreCase(t, "false"))
        return false;
    long long n = 0;
    // std::from_chars does not accept a leading plus, so it is skipped here. `t` is non-empty at
    // this point because the empty case has already returned.
    const char* first = t.data() + (t[0] == '+' ? 1 : 0);
    const auto [ptr, ec] = std::from_chars(first, t.data() + t.size(), n);
    if (ec != std::errc() || ptr != t.data() + t.size())
        return false;
    return n != 0;
}

// An existing file, or an error while checking for one, leaves the disk untouched and returns
// false, so a user's settings are never replaced by defaults.
bool TSettings::writeFirstRunDefaults() {
    std::error_code ec;
    if (std::filesystem::exists(path_, ec) || ec)
        return false;
    platform::IniFile ini;
    ini.writeInt(kSection, "Volume", 100);
    ini.writeString(kSection, "PLVisible", "1");
    return ini.save(path_);
}

void TSettings::readMainWindowSettings() {
    SettingsValues& v = values_;
    // Only exactly 1 means true; 0 from a missing key, and any other number, mean false.
    v.counting = readInt("Counting") == 1;
    v.visIntegerRead = readInt("VisInteger"); // ticked by the menu when that entry exists
    const std::string mode = readText("PlayMode");
    // Advance is always set. "shuffle" or "repeat" adds one flag, and any other text, including a
    // missing key, leaves advance alone.
    v.playMode = pmAdvance;
    if (mode == "shuffle")
        v.playMode |= pmShuffle;
    else if (mode == "repeat")
        v.playMode |= pmRepeat;
    v.songPos = readInt("SongPos");
    v.eqEnabled = parseBool(readText("EqEnabled"));
    // Out-of-range values are pinned, for example 150 becomes 100.
    v.volume = std::clamp(readInt("Volume"), 0, 100);
    v.mainTop = readInt("MainTop");
    v.mainLeft = readInt("MainLeft");
    v.skin = readText("Skin");
    const int trayMode = readInt("TrayMode");
    // Any value outside 0..2 falls back to 0.
    v.trayMode = trayMode >= 0 && trayMode <= 2 ? trayMode : 0;
}

void TSettings::readEqualizerSettings() {
    char key[8];
    for (int i = 0; i < 18; ++i) {
        // "Eq18" plus its terminator fits in the 8-byte key buffer.
        std::snprintf(key, sizeof key, "Eq%d", i + 1);
        values_.eq[static_cast<size_t>(i)] = std::clamp(readInt(key), -15, 15);
    }
    values_.preamp = std::clamp(readInt("Preamp"), -12, 12);
}

void TSettings::readPlaylistWindowSettings() {
    SettingsValues& v = values_;
    v.plTop = readInt("PLTop");
    v.plIndex = readInt("PLIndex");
    v.plLeft = readInt("PLLeft");
    v.plHeight = readInt("PLHeight");
    v.plWidth = readInt("PLWidth");
    const int visible = readInt("PlVisible");
    // Only 0 and 1 are taken; any other value leaves the window as it is.
    if (visible == 0 || visible == 1)
        v.plVisible = visible == 1;
    v.index = readInt("Index");
}

void TSettings::readDspSettings() {
    SettingsValues& v = values_;
    v.dsps1Max = readInt("DSPS1Max");
    v.dsps1Min = readInt("DSPS1Min");
    v.dsps1 = readInt("DSPS1");
    v.dsps2 = readInt("DSPS2");
    v.dsps3 = readInt("DSPS3");
    v.winDsp = readInt("WinDSP");
}

void TSettings::readDeviceSetting() {
    values_.device = readInt("Device");
}

std::string TSettings::readLanguageSetting() const {
    return readText("Language");
}

std::string TSettings::readVisTimer() const {
    return readText("VisTimer");
}

bool TSettings::save() {
    // Collectors run before anything is written. A value that no collector fills is written as it
    // was last read.
    for (const auto& collect : collectors_)
        collect(values_);
    const SettingsValues& v = values_;

    platform::IniFile ini;
    ini.load(path_); // keep keys and sections we do not own (VisTimer, hand edits)
    const auto put = [&ini](const char* key, long long n) { ini.writeInt(kSection, key, n); };
    const auto text = [&ini](const char* key, const std::string& s) {
        ini.writeString(kSection, key, s);
    };

    put("Counting", v.counting ? 1 : 0);
    // VisInteger and Language are written only when set. Because the file was loaded first, an
    // unset one keeps whatever value the file already had.
    if (v.visInteger)
        put("VisInteger", *v.visInteger);
    put("PanPos", -v.balance);
    // Repeat wins when both repeat and shuffle flags are set, and with neither flag the mode is
    // written as "normal".
    text("PlayMode", (v.playMode & pmRepeat)    ? "repeat"
                     : (v.playMode & pmShuffle) ? "shuffle"
                                                : "normal");
    put("SongPos", v.songPos);
    // "-1" reads back as true through parseBool, since any nonzero number counts as true.
    text("EQEnabled", v.eqEnabled ? "-1" : "0");
    put("Volume", v.volume);
    char key[8];
    for (int i = 0; i < 18; ++i) {
        std::snprintf(key, sizeof key, "Eq%d", i + 1);
        put(key, v.eq[static_cast<size_t>(i)]);
    }
    put("Preamp", v.preamp);
    put("MainTop", v.mainTop);
    put("MainHeight", v.mainHeight);
    put("MainLeft", v.mainLeft);
    put("PLTop", v.plTop);
    put("PLIndex", v.plIndex);
    put("PLLeft", v.plLeft);
    put("PLHeight", v.plHeight);
    put("PLWidth", v.plWidth);
    // An unset visibility is written as "0".
    text("PLVisible", v.plVisible.value_or(false) ? "1" : "0");
    put("Index", v.index);
    put("DSPS1", v.dsps1);
    put("DSPS1Max", v.dsps1Max);
    put("DSPS1Min", v.dsps1Min);
    put("DSPS2", v.dsps2);
    put("DSPS3", v.dsps3);
    put("WinDSP", v.winDsp);
    text("Skin", v.skin);
    put("Device", v.device);
    if (v.language)
        text("Language", *v.language);
    put("TrayMode", v.trayMode);
    return ini.save(path_);
}

} // namespace orvel
