#pragma once
// The artist text and title line of the title display, read through a tag reader.
#include "media/MediaInfo.h"

#include <string>

namespace orvel::media {

// The tag's artist with "_" as spaces when the file exists, its format is recognised and the
// artist is not empty; otherwise the file name without folder and extension; empty when the
// file does not exist.
std::string ArtistText(const std::string& path, TagReader& reader);

// The tag's title with "_" as spaces when the file exists and its format is recognised;
// otherwise empty.
std::string TitleLine(const std::string& path, TagReader& reader);

} // namespace orvel::media
