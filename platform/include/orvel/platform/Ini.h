#pragma once
// Profile ("INI") files: lines of text, "[Section]" headers and "Key=Value" lines. Section and key
// names are matched without regard to ASCII letter case. Values are UTF-8 text.
//
// Reading follows the Windows profile rules the stored files were written for: a missing file,
// section or key gives the empty text; an integer that is not a number gives 0 (or the given
// default); spaces around names and values are ignored and a value wrapped in matching quotes
// loses them.
//
// Writing keeps the file as it was except for the keys written: an existing key is updated in
// place (its first occurrence), a new key is appended at the end of its section, and a new
// section at the end of the file. Comments, blank lines, unknown keys and the file's line-ending
// style survive. Saving replaces the file atomically.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvel::platform {

class IniFile {
public:
    IniFile() = default;

    // Loads `path`; a missing or unreadable file gives an empty document (and false).
    bool load(const std::string& path);
    // Parses text already in memory (CR LF or LF line ends).
    void parse(std::string_view text);
    // The whole document as text, ready to be written.
    std::string text() const;
    // Writes the document to `path` atomically. False when it could not be written; the old
    // file is then unchanged.
    bool save(const std::string& path, std::string* error = nullptr) const;

    bool hasSection(std::string_view section) const;
    bool hasKey(std::string_view section, std::string_view key) const;
    std::optional<std::string> value(std::string_view section, std::string_view key) const;
    std::string readString(std::string_view section, std::string_view key,
                           std::string_view fallback = {}) const;
    // Decimal with an optional sign, surrounded by spaces at most; anything else gives `fallback`.
    int readInt(std::string_view section, std::string_view key, int fallback = 0) const;

    void writeString(std::string_view section, std::string_view key, std::string_view value);
    void writeInt(std::string_view section, std::string_view key, long long value);
    // Removes every occurrence of the key; false when there was none.
    bool eraseKey(std::string_view section, std::string_view key);
    // Removes the section with all its lines; false when there was none.
    bool eraseSection(std::string_view section);

    // Names as written in the file, in file order (first occurrence of each).
    std::vector<std::string> sections() const;
    std::vector<std::string> keys(std::string_view section) const;

    bool empty() const { return lines_.empty(); }

private:
    struct Line {
        enum Kind { Other, Section, Key } kind = Other;
        std::string raw;   // the line as read or as built
        std::string name;  // section name or key, trimmed
        std::string value; // key's value as written (after "=", trimmed)
    };
    // Index of the header line of the first matching section, or npos.
    std::size_t findSection(std::string_view section) const;
    // Index of the first matching key inside the section starting at header index `s`, or npos.
    std::size_t findKey(std::size_t s, std::string_view key) const;
    std::size_t sectionEnd(std::size_t s) const;

    std::vector<Line> lines_;
    std::string eol_ = "\n";
    bool finalNewline_ = true;
};

// One-shot reads: open the file, read one key, forget the file (how the settings are read at
// the moments the windows need them, each against the file on disk at that moment).
std::string iniReadString(const std::string& path, std::string_view section, std::string_view key);
int iniReadInt(const std::string& path, std::string_view section, std::string_view key);

// ASCII case-insensitive comparison, the rule for section and key names.
bool equalsIgnoreCase(std::string_view a, std::string_view b);

} // namespace orvel::platform
