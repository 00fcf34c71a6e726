#pragma once
// The "playlist" section of a PLS file, read and updated with the profile-file rules of
// orvel::platform::IniFile (names without regard to ASCII case, blanks trimmed, quotes around a
// value dropped on reading, the first occurrence wins, updates in place, new keys at the end of
// the section, every other line kept as it was) but indexed, so that lists of 100,000 entries
// read and write in linear time.
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace orvel::playlist::detail {

class PlsDocument {
public:
    // A new document writes CR LF line ends; a parsed one keeps the text's own.
    PlsDocument() = default;
    void Parse(std::string_view text);

    // The key's value in section "playlist", as IniFile::value gives it.
    std::optional<std::string> Value(std::string_view key) const;
    // As IniFile::readInt: decimal with an optional sign, else `fallback`.
    int ReadInt(std::string_view key, int fallback) const;
    // As IniFile::writeString in section "playlist".
    void Set(std::string_view key, std::string_view value);
    // The whole document as text.
    std::string Text() const;
    // Every key of section "playlist" in lower case (each once).
    std::vector<std::string> Keys() const;

private:
    std::vector<std::string> lines_; // the text's lines as read and updated
    std::string eol_ = "\r\n";
    bool finalNewline_ = true;
    // Lower-cased key -> value of its first occurrence in any "playlist" section.
    std::unordered_map<std::string, std::string> values_;
    // Lower-cased key -> line of its first occurrence in the first "playlist" section.
    std::unordered_map<std::string, std::size_t> inFile_;
    // Keys added by Set: their lines go in at appendAt_, in order.
    std::unordered_map<std::string, std::size_t> appendedIndex_;
    std::vector<std::string> appended_;
    std::size_t sectionHeader_ = std::string::npos; // first "playlist" header line
    std::size_t appendAt_ = 0;                      // after the section's last non-blank line
    bool newSection_ = false;                       // no such section: it goes at the end
};

} // namespace orvel::playlist::detail
