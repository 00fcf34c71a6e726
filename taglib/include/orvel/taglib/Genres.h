#pragma once
// The ID3v1 genre list with the Winamp extensions: index 0 "Blues" to 147 "Synthpop". The tag
// editor offers it as a drop-down list; ID3v1 tags store the index.
#include <array>
#include <string>

namespace orvel::taglib {

constexpr int kGenreCount = 148;

const std::array<const char*, kGenreCount>& Genres();

// The name of genre `index`; empty for an index outside the list (255 means "no genre").
std::string GenreName(int index);

} // namespace orvel::taglib
