#pragma once
// Line-by-line reading of playlist text and the number rule of its length fields.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvel::playlist::detail {

// The lines of a text ending in LF or CR LF (one trailing CR is dropped); a final line without
// an end counts, an end at the very end of the text does not start another line.
std::vector<std::string_view> SplitLines(std::string_view text);

// A decimal integer with an optional sign, blanks around it allowed; nothing else.
std::optional<int> ParseInt(std::string_view text);

// The whole file; false when it cannot be opened or read.
bool ReadWholeFile(const std::string& path, std::string& bytes);

// Seconds and title of an "#EXTINF" line: the integer between the first ":" and the first ","
// and everything after that ",". Nothing when the length is not a number.
struct ExtInf {
    int seconds = 0;
    std::string_view title;
};
std::optional<ExtInf> ParseExtInf(std::string_view line);

} // namespace orvel::playlist::detail
