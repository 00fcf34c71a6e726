// The presets file lies in the user's folder and may hold anything. Reading any bytes lists at
// most 100 presets with values inside the sliders' range, and never changes the file.
#include "sound/EqPresets.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

using namespace orvel::sound;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // One scratch file for the whole run, removed at exit.
    static const struct Scratch {
        std::string path;
        Scratch() {
            char name[] = "/tmp/orvel-fuzz-presets-XXXXXX";
            const int fd = mkstemp(name);
            if (fd >= 0)
                close(fd);
            path = name;
        }
        ~Scratch() { std::remove(path.c_str()); }
    } scratch;
    const std::string& path = scratch.path;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << bytes;
    }
    EqPresetFile file(path);
    file.Load();
    if (file.presets().size() > EqPresetFile::kMaxPresets)
        std::abort();
    for (const EqPreset& p : file.presets())
        for (int v : p.values)
            if (v < kBandMin || v > kBandMax)
                std::abort();
    std::ifstream in(path, std::ios::binary);
    std::stringstream now;
    now << in.rdbuf();
    if (now.str() != bytes)
        std::abort();
    return 0;
}
