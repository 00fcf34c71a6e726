#pragma once
// Unpacking a Winamp 2.x skin archive (a zip file) into a fresh private folder.
//
// The archive is outside input: entries that would land outside the folder (absolute names,
// ".." parts, links) are refused, sizes are bounded, and nothing is ever written through a link.
// Real skins are messy: member names written with backslashes are understood as folders, and when
// two members differ only in letter case the later one wins, as it did where such archives were
// made. A skin whose files all sit in one subfolder of the archive is answered with that subfolder.
#include <cstdint>
#include <stdexcept>
#include <string>

namespace orvel::companion {

struct UnpackLimits {
    std::uint64_t maxEntries = 4096;
    std::uint64_t maxEntryBytes = 64ull << 20; // one picture of a skin is far smaller
    std::uint64_t maxTotalBytes = 256ull << 20;
};

// Unpacks `archive` into a new folder below `parent` (a private folder this user owns; folders of
// earlier unpacks there are removed first) and returns the skin's folder, without a trailing "/".
// Throws std::runtime_error with a readable message when the archive cannot be used.
std::string unpackWinampSkin(const std::string& archive, const std::string& parent,
                             const UnpackLimits& limits = {});

// The per-user parent folder of unpacked skins: $XDG_CACHE_HOME/orvel/wskin/ (mode 0700).
std::string winampSkinParentFolder();

} // namespace orvel::companion
