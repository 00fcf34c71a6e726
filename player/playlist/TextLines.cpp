/*
 * Splits playlist text into lines, parses the whole integers used in length fields, reads a file
 * into memory and splits an "#EXTINF" line into seconds and title. ParseExtInf uses ParseInt for
 * its number.
 */
#include "playlist/TextLines.h"

#include <charconv>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <limits>

namespace orvel::playlist::detail {

std::vector<std::string_view> SplitLines(std::string_view text) {
    std::vector<std::string_view> lines;
    std::size_t pos = 0;
    // A text ending in "\n" leaves pos equal to the size, so no empty last line is added; "a\n\nb"
    // still gives "a", "", "b".
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        lines.push_back(line);
        // With no "\n" left, end is the size and pos passes it, which ends the loop.
        pos = end + 1;
    }
    return lines;
}

std::optional<int> ParseInt(std::string_view s) {
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!s.empty() && blank(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && blank(s.back()))
        s.remove_suffix(1);
    // from_chars refuses a leading '+', so it is removed here; " +5 " gives 5.
    if (!s.empty() && s.front() == '+')
        s.remove_prefix(1);
    long long n = 0;
    const auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), n);
    // The end check refuses trailing text: "1.5" stops at '.'.
    if (s.empty() || ec != std::errc() || ptr != s.data() + s.size())
        return std::nullopt;
    // Parsing as long long lets "99999999999" reach this range check and be refused.
    if (n < std::numeric_limits<int>::min() || n > std::numeric_limits<int>::max())
        return std::nullopt;
    return static_cast<int>(n);
}

bool ReadWholeFile(const std::string& path, std::string& bytes) {
    std::error_code ec;
    if (std::filesystem::is_directory(path, ec))
        return false;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // Reaching the end of the file is not a failure; only a failed read is.
    return !in.bad();
}

std::optional<ExtInf> ParseExtInf(std::string_view line) {
    const auto colon = line.find(':');
    const auto comma = line.find(',');
    // "#EXTINF,1:x" has its comma before its colon and is refused.
    if (colon == std::string_view::npos || comma == std::string_view::npos || comma < colon)
        return std::nullopt;
    // "#EXTINF:215,T": colon 7, comma 11, so the number is the three characters from 8, "215".
    const auto seconds = ParseInt(line.substr(colon + 1, comma - colon - 1));
    if (!seconds)
        return std::nullopt;
    // The title points into line and is valid only while that text lives.
    return ExtInf{*seconds, line.substr(comma + 1)};
}

} // namespace orvel::playlist::detail
