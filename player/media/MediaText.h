#pragma once
// Text that enters the playlist from files, tags and users.
#include <string>
#include <string_view>

namespace orvel::media {

// A title or name as the playlist keeps it: carriage returns, line feeds and other control
// characters become spaces (no title can add lines to a playlist file), and bytes that are not
// valid UTF-8 become U+FFFD.
std::string CleanTitle(std::string_view text);
// True when CleanTitle would return the text unchanged.
bool IsCleanTitle(std::string_view text);

// True when the text holds a carriage return or a line feed: such a path cannot be written to a
// playlist file and is refused.
bool HasLineBreak(std::string_view text);

} // namespace orvel::media
