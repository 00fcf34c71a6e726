#pragma once
// The two ways the tag writers change a file. A rewrite builds the whole new file beside the old
// one and renames it over it, so a crash or a full disk never leaves a damaged or missing file; an
// overwrite changes bytes in place without changing the file's length.
#include <cstdint>
#include <string>
#include <string_view>

namespace orvel::taglib::detail {

// Replaces `path` with head + the old bytes [from, to) + tail. The new file keeps the old one's
// permissions. False (and the file untouched) on any failure.
bool rewriteFile(const std::string& path, uint64_t from, uint64_t to, std::string_view head,
                 std::string_view tail);

// Writes `bytes` over the start of `path`, which must already be at least that long. A file that
// cannot be opened for writing (read-only) is rewritten instead, keeping its permissions.
bool overwriteStart(const std::string& path, std::string_view bytes);

} // namespace orvel::taglib::detail
