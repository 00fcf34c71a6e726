#pragma once
// What kind of media a path or URL names, decided from its text alone.
#include <string>
#include <string_view>

namespace orvel::media {

// MediaKind of the engine: a local audio file, an internet stream or a video file.
enum class MediaKind : unsigned char { Audio = 0, Stream = 1, Video = 2 };

// True when the text begins with exactly "http" (letter case matters: "HTTP" is not a stream).
bool IsInternetStream(std::string_view path);
// Extension tests, compared without regard to letter case. ".fla" is in both lists; callers
// that test for video first treat it as video.
bool IsVideo(std::string_view path);
bool IsAudio(std::string_view path);
// Audio or video by extension.
bool IsPlayable(std::string_view path);

// The file name: the text after the last "/".
std::string_view FileName(std::string_view path);
// The extension: from the last "." of the file name to its end, "" when it has none.
std::string_view Extension(std::string_view path);
// The file name without its extension.
std::string_view BaseName(std::string_view path);
// The folder part with its trailing "/", "" when the path has none.
std::string_view FolderPart(std::string_view path);
// ASCII lower case, for extension tests.
std::string LowerAscii(std::string_view text);

} // namespace orvel::media
