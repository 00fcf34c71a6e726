/*
 * Screens plug-in files before they are loaded. IsLoadableObject reads only the first bytes of the
 * ELF header and compares the file's word size, object type and machine with this build's. FilesIn
 * lists the regular files of a folder that match a name prefix and suffix.
 */
#include "sound/PluginFiles.h"

#include <algorithm>
#include <elf.h>
#include <filesystem>
#include <fstream>

namespace orvel::sound {

namespace {
#if defined(__x86_64__)
constexpr unsigned kMachine = EM_X86_64;
#elif defined(__aarch64__)
constexpr unsigned kMachine = EM_AARCH64;
#elif defined(__i386__)
constexpr unsigned kMachine = EM_386;
#elif defined(__arm__)
constexpr unsigned kMachine = EM_ARM;
#else
// On other processors the machine field is not compared; only the class and the type are.
constexpr unsigned kMachine = EM_NONE; // not checked
#endif
constexpr unsigned char kClass = sizeof(void*) == 8 ? ELFCLASS64 : ELFCLASS32;
} // namespace

bool IsLoadableObject(const std::string& path, std::string* why) {
    auto fail = [&](const char* reason) {
        if (why)
            *why = reason;
        return false;
    };
    std::ifstream in(path, std::ios::binary);
    // 20 bytes cover the 16-byte identification plus e_type at bytes 16–17 and e_machine at bytes
    // 18–19.
    unsigned char h[20] = {};
    if (!in || !in.read(reinterpret_cast<char*>(h), sizeof h))
        return fail("cannot be read or is too short");
    if (h[EI_MAG0] != ELFMAG0 || h[EI_MAG1] != ELFMAG1 || h[EI_MAG2] != ELFMAG2 ||
        h[EI_MAG3] != ELFMAG3)
        return fail("not a shared object (no ELF header)");
    if (h[EI_CLASS] != kClass)
        return fail("built for another architecture (word size)");
    // Any data encoding other than little-endian is read as big-endian.
    const bool little = h[EI_DATA] == ELFDATA2LSB;
    const unsigned type = little ? (h[16] | h[17] << 8) : (h[17] | h[16] << 8);
    const unsigned machine = little ? (h[18] | h[19] << 8) : (h[19] | h[18] << 8);
    if (type != ET_DYN)
        return fail("not a shared object");
    if (kMachine != EM_NONE && machine != kMachine)
        return fail("built for another architecture");
    return true;
}

std::vector<std::string> FilesIn(const std::string& folder, const std::string& prefix,
                                 const std::string& suffix) {
    std::vector<std::string> out;
    std::error_code ec;
    std::filesystem::directory_iterator it(folder, ec);
    if (ec)
        return out;
    for (const auto& entry : it) {
        const std::string name = entry.path().filename().string();
        // The length test comes first, so the prefix and suffix cannot overlap: with "lib" and
        // ".so", "lib.so" passes and "li.so" is rejected.
        if (name.size() < prefix.size() + suffix.size() ||
            name.compare(0, prefix.size(), prefix) != 0 ||
            name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
            continue;
        // The test follows symbolic links, so a link to a file is kept; an error counts as not a
        // regular file.
        if (!entry.is_regular_file(ec))
            continue;
        out.push_back(entry.path().string());
    }
    // All paths share the folder, so sorting the paths sorts them by file name.
    std::sort(out.begin(), out.end());
    return out;
}

} // namespace orvel::sound
