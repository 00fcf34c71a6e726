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
    PlsDocument(const PlsDocument&) = delete; // lines point into the document's own text
    PlsDocument& operator=(const PlsDocument&) = delete;
    void Parse(std::string_view text);

    // The key's value in section "playlist", as IniFile::value gives it.
    std::optional<std::string> Value(std::string_view key) const;
    // The same without a copy; valid until the document changes.
    std::optional<std::string_view> View(std::string_view key) const;
    // As IniFile::readInt: decimal with an optional sign, else `fallback`.
    int ReadInt(std::string_view key, int fallback) const;
    // As IniFile::writeString in section "playlist".
    void Set(std::string_view key, std::string_view value);
    // The whole document as text.
    std::string Text() const;
    // The highest N of the "FileN", "TitleN" and "LengthN" keys the parsed text holds in
    // section "playlist" (N up to 1,000,000), 0 when there are none.
    std::size_t HighestEntry() const;

private:
    // Where a key lives. Lines are indexes into lines_; appended keys into appended_.
    struct Slot {
        std::size_t readLine = kNone; // first occurrence in any "playlist" section
        std::size_t ownLine = kNone;  // first occurrence in the first "playlist" section
        std::size_t appended = kNone; // line added by Set
        bool set = false;             // Set gave it its value
    };
    static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

    // The slot of a lower-cased, trimmed key; null when absent and !create.
    Slot* Find(std::string_view lowerKey, bool create);
    const Slot* Find(std::string_view lowerKey) const;
    std::string_view LineText(std::size_t line) const;

    std::string source_;                  // the parsed text
    std::vector<std::string_view> lines_; // its lines (into source_, or into replaced_)
    std::vector<std::string> replaced_;   // new text of lines that Set rewrote
    std::vector<std::string> appended_;   // new key lines, in order
    std::string eol_ = "\r\n";
    bool finalNewline_ = true;
    // "fileN", "titleN" and "lengthN" with N written without leading zeros (what PLS files hold,
    // in their hundreds of thousands) are indexed by N; any other key by name.
    std::vector<Slot> numbered_[3];
    std::unordered_map<std::string, Slot> named_;
    std::size_t sectionHeader_ = kNone; // first "playlist" header line
    std::size_t appendAt_ = 0;          // after the section's last non-blank line
    bool newSection_ = false;           // no such section: it goes at the end
};

} // namespace orvel::playlist::detail
