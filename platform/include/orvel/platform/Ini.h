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
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace orvel::platform {

class IniFile {
public:
    IniFile() = default;

    // Loads `path`; a missing or unreadable file gives an empty document (and false).
    bool load(const std::string& path);
    // Parses text already in memory (CR LF or LF line ends; the document keeps the text's own).
    void parse(std::string_view text);
    // Line ends of a document that did not come from text ("\n" unless set).
    void setLineEnd(std::string_view eol);
    // The whole document as text, ready to be written.
    std::string text() const;
    // Writes the document to `path` atomically. False when it could not be written; the old
    // file is then unchanged.
    bool save(const std::string& path, std::string* error = nullptr) const;

    bool hasSection(std::string_view section) const;
    bool hasKey(std::string_view section, std::string_view key) const;
    std::optional<std::string> value(std::string_view section, std::string_view key) const;
    // The same without a copy (quotes already dropped); valid until the document changes.
    std::optional<std::string_view> view(std::string_view section, std::string_view key) const;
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
    // Calls `visit` with every key line's name in the section's copies, in file order, repeats
    // included (for callers that scan large sections without copying names).
    template <class F> void visitKeys(std::string_view section, F&& visit) const {
        const auto blocks = sectionIndex_.find(section);
        if (blocks == sectionIndex_.end())
            return;
        for (const std::size_t b : blocks->second)
            for (const auto& line : blocks_[b].lines)
                if (line.isKey)
                    visit(line.name());
    }

    bool empty() const { return blocks_.size() <= 1 && blocks_.front().lines.empty(); }

private:
    struct Line {
        std::string raw;                            // the line as read or as built
        std::uint32_t nameAt = 0, nameLength = 0;   // key name within raw (trimmed)
        std::uint32_t valueAt = 0, valueLength = 0; // value within raw (trimmed, unquoted)
        bool isKey = false;
        std::string_view name() const { return std::string_view(raw).substr(nameAt, nameLength); }
        std::string_view value() const {
            return std::string_view(raw).substr(valueAt, valueLength);
        }
    };
    // A section: its header line and the lines up to the next header. Block 0 holds the lines
    // before the first header and has no header.
    // Names compared without regard to ASCII case, looked up without copying.
    struct NameHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view name) const;
    };
    struct NameEqual {
        using is_transparent = void;
        bool operator()(std::string_view a, std::string_view b) const;
    };
    template <class V> using NameMap = std::unordered_map<std::string, V, NameHash, NameEqual>;

    struct Block {
        std::string header; // the header line as written ("" for block 0)
        std::string name;   // section name, trimmed
        std::vector<Line> lines;
        NameMap<std::size_t> firstKey; // key -> its first line
    };
    static Line makeKeyLine(std::string raw);
    static void indexLines(Block& block);
    const Line* find(std::string_view section, std::string_view key) const;
    void rebuildSectionIndex();

    std::vector<Block> blocks_{1};
    NameMap<std::vector<std::size_t>> sectionIndex_; // section name -> its blocks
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
