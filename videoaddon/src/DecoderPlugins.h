#pragma once
// The decoder plug-in table (at most 20 rows): libraries registered with VEXOM_LoadPlugin, each
// row a class id, a name and the library's class-object entry. Rows are kept for the life of the
// process; FFmpeg's decoders are built in, so pipelines do not create these filters.
#include "orvel/vexom.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace orvel::vexom {

struct PluginRow {
    void* module = nullptr;
    VEXOM_CLASSOBJECTPROC entry = nullptr;
    std::array<uint8_t, 16> clsid{};
    std::wstring name;
    std::string file;
};

// Loads `file` and adds its rows; false (nothing added, library unloaded) when it cannot be
// loaded, lacks the entry its class id asks for, or the rows would not fit.
bool loadDecoderPlugin(const char* file, const uint32_t clsid[4], const wchar_t* name);
std::vector<PluginRow> decoderPlugins();

} // namespace orvel::vexom
