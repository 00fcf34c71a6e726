/*
 * Classifies media paths by their text alone: extensions are matched against fixed video and audio
 * lists, a case-sensitive "http" prefix marks streams, and slash and dot searches split a path
 * into folder, file name, base name and extension. The split functions return views into the
 * caller's text, so the path must outlive their results.
 */
#include "media/Classify.h"

#include <array>

namespace orvel::media {
namespace {

// ".fla" is in both lists, so IsVideo and IsAudio both accept it.
constexpr std::array<std::string_view, 9> kVideo{".mpg", ".avi", ".divx", ".mpeg", ".asf",
                                                 ".mov", ".wmv", ".fla",  ".mp4"};
constexpr std::array<std::string_view, 11> kAudio{".mp3", ".mp2",  ".wma", ".wav", ".ogg", ".cda",
                                                  ".oga", ".flac", ".mod", ".fla", ".ape"};

template <std::size_t N>
bool HasExtensionFrom(std::string_view path, const std::array<std::string_view, N>& list) {
    // The extension keeps its dot; a name with no dot gives "" and is rejected before the lookup.
    const std::string ext = LowerAscii(Extension(path));
    if (ext.empty())
        return false;
    for (std::string_view e : list)
        if (ext == e)
            return true;
    return false;
}

} // namespace

std::string LowerAscii(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return out;
}

bool IsInternetStream(std::string_view path) {
    return path.substr(0, 4) == "http";
}

bool IsVideo(std::string_view path) {
    return HasExtensionFrom(path, kVideo);
}
bool IsAudio(std::string_view path) {
    return HasExtensionFrom(path, kAudio);
}
bool IsPlayable(std::string_view path) {
    return IsVideo(path) || IsAudio(path);
}

std::string_view FileName(std::string_view path) {
    const auto slash = path.rfind('/');
    // No slash gives the whole text; a trailing slash gives "".
    return slash == std::string_view::npos ? path : path.substr(slash + 1);
}

std::string_view Extension(std::string_view path) {
    const std::string_view name = FileName(path);
    // Searches the file name, so a dot in a folder ("/a.b/file") gives no extension;
    // "archive.tar.gz" gives ".gz" and ".bashrc" is all extension.
    const auto dot = name.rfind('.');
    return dot == std::string_view::npos ? std::string_view() : name.substr(dot);
}

std::string_view BaseName(std::string_view path) {
    const std::string_view name = FileName(path);
    // "/music/song.mp3" gives "song"; ".bashrc" gives "".
    return name.substr(0, name.size() - Extension(name).size());
}

std::string_view FolderPart(std::string_view path) {
    const auto slash = path.rfind('/');
    return slash == std::string_view::npos ? std::string_view() : path.substr(0, slash + 1);
}

} // namespace orvel::media
