// Profile files come from users' folders and from playlists (PLS); any bytes must parse, read,
// update and print without fault, and an update must leave every other key readable as before.
#include "orvel/platform/Ini.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    orvel::platform::IniFile ini;
    ini.parse(text);
    for (const auto& section : ini.sections()) {
        for (const auto& key : ini.keys(section)) {
            (void)ini.readString(section, key);
            (void)ini.readInt(section, key);
        }
    }
    const std::string before = ini.readString("playlist", "File1");
    ini.writeString("Settings", "Volume", "50");
    if (ini.readInt("settings", "VOLUME") != 50)
        std::abort();
    if (ini.readString("playlist", "File1") != before)
        std::abort();
    // What we write must read back the same.
    orvel::platform::IniFile again;
    again.parse(ini.text());
    if (again.readInt("Settings", "Volume") != 50)
        std::abort();
    return 0;
}
