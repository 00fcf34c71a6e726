/*
 * Builds the title display's artist and title from a TagReader, reading the file anew on each call
 * and turning underscores in tag text into spaces.
 */
#include "media/InfoText.h"

#include "media/Classify.h"

#include <algorithm>

namespace orvel::media {
namespace {

std::string Underscores(std::string text) {
    std::replace(text.begin(), text.end(), '_', ' ');
    return text;
}

} // namespace

std::string ArtistText(const std::string& path, TagReader& reader) {
    if (!reader.ReadFromFile(path))
        return {};
    if (reader.Valid()) {
        const std::string artist = reader.Artist(std::string());
        if (!artist.empty())
            return Underscores(artist);
    }
    // This fallback keeps underscores: "/music/my_song.mp3" gives "my_song".
    return std::string(BaseName(path));
}

std::string TitleLine(const std::string& path, TagReader& reader) {
    if (!reader.ReadFromFile(path) || !reader.Valid())
        return {};
    return Underscores(reader.Title());
}

} // namespace orvel::media
