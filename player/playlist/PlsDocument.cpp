/*
 * Keeps the text of a PLS document and indexes the keys of its "playlist" sections. Parse copies
 * the text, splits it into lines and records a Slot for each key. fileN, titleN and lengthN slots
 * live in per-family vectors indexed by N, and all other keys in a hash map. Each Slot holds the
 * first occurrence in any section (readLine), the first in the first section (ownLine), and any
 * line added by Set. View, Value and ReadInt read through the slots. Set rewrites a line in place
 * through replaced_ or edits appended_. Text splices appended_ in at appendAt_. Parse resets every
 * index, so it must come before Set on a document built from existing text.
 */
#include "playlist/PlsDocument.h"

#include "core/media/Classify.h"
#include "playlist/TextLines.h"

#include <array>
#include <charconv>

namespace orvel::playlist::detail {
namespace {

constexpr std::string_view kSection = "playlist";
// The position in this array is the family number that Numbered returns and that indexes
// numbered_.
constexpr std::array<std::string_view, 3> kNumbered{"file", "title", "length"};
// Entry numbers beyond this are left to the index by name, which lookups of entries never
// reach: no list is read past entry 1,000,000.
constexpr std::size_t kMaxIndexed = 1'000'000;

// The newline is not among these blanks.
std::string_view Trim(std::string_view s) {
    const auto space = [](char c) {
        return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v';
    };
    while (!s.empty() && space(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && space(s.back()))
        s.remove_suffix(1);
    return s;
}

std::string Lower(std::string_view s) {
    return media::LowerAscii(s);
}

// Only a matching pair is dropped: "'x" and a lone quote stay as they are.
std::string_view Unquote(std::string_view v) {
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        v = v.substr(1, v.size() - 2);
    return v;
}

// Which numbered family a lower-cased key belongs to and its number; -1 for none.
int Numbered(std::string_view key, std::size_t& number) {
    for (std::size_t f = 0; f < kNumbered.size(); ++f) {
        const std::string_view prefix = kNumbered[f];
        // The key must be longer than the prefix, so "file" alone goes to the map. No prefix is a
        // prefix of another, so at most one family can match.
        if (key.size() <= prefix.size() || key.substr(0, prefix.size()) != prefix)
            continue;
        const std::string_view digits = key.substr(prefix.size());
        // The check at the top of the loop guarantees that digits is not empty here. "file07",
        // "file0" and keys of more than 7 digits go to the map by name, while "file7" goes to slot
        // 7. Index 0 is therefore never used.
        if (digits.front() == '0' || digits.size() > 7)
            return -1;
        std::size_t n = 0;
        const auto [ptr, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), n);
        // Seven digits allow up to 9,999,999; numbers above 1,000,000 are also left to the map.
        if (ec != std::errc() || ptr != digits.data() + digits.size() || n > kMaxIndexed)
            return -1;
        number = n;
        return static_cast<int>(f);
    }
    return -1;
}

// The value part of a key line as profile readers take it: trimmed text after the first "=".
std::string_view ValueOf(std::string_view line) {
    const std::string_view t = Trim(line);
    // Only lines that contain "=" are indexed, so the find here always succeeds.
    return Trim(t.substr(t.find('=') + 1));
}

} // namespace

PlsDocument::Slot* PlsDocument::Find(std::string_view lowerKey, bool create) {
    std::size_t n = 0;
    const int family = Numbered(lowerKey, n);
    if (family >= 0) {
        auto& slots = numbered_[family];
        if (n >= slots.size()) {
            if (!create)
                return nullptr;
            // The vector grows at least twofold, which keeps a long run of rising numbers linear.
            // For example, size 0 with n = 1 gives 2, n = 3 gives 4, and n = 5 gives 8. A growth
            // moves the slots, so an earlier returned pointer must not be used after a later call
            // with create.
            slots.resize(std::max(n + 1, slots.size() * 2));
        }
        return &slots[n];
    }
    const auto it = named_.find(std::string(lowerKey));
    if (it != named_.end())
        return &it->second;
    // Pointers to unordered_map elements stay valid across insertions and rehashing.
    return create ? &named_[std::string(lowerKey)] : nullptr;
}

const PlsDocument::Slot* PlsDocument::Find(std::string_view lowerKey) const {
    // With create false, the non-const Find changes nothing.
    return const_cast<PlsDocument*>(this)->Find(lowerKey, false);
}

void PlsDocument::Parse(std::string_view text) {
    numbered_[0].clear();
    numbered_[1].clear();
    numbered_[2].clear();
    named_.clear();
    appended_.clear();
    sectionHeader_ = kNone;
    appendAt_ = 0;
    newSection_ = false;
    // lines_ holds views into this copy. That is why the copy constructor and assignment are
    // deleted.
    source_ = std::string(text);
    // One CR LF anywhere makes the whole document use CR LF.
    eol_ = text.find("\r\n") != std::string_view::npos ? "\r\n" : "\n";
    // Empty text counts as ending in a newline.
    finalNewline_ = text.empty() || text.back() == '\n';
    lines_ = SplitLines(source_);
    // There is one string per line, and lines_ never grows after Parse. A rewritten line's view
    // therefore always has its own storage.
    replaced_.resize(lines_.size());
    bool inPlaylist = false;
    bool inFirst = false;
    std::size_t lastNonBlank = 0;
    for (std::size_t index = 0; index < lines_.size(); ++index) {
        const std::string_view t = Trim(lines_[index]);
        if (!t.empty() && t.front() == '[' && t.find(']') != std::string_view::npos) {
            // Leaving the first playlist section: new keys will go after its last non-blank line.
            // Blank lines before the next header stay below them.
            if (inFirst)
                appendAt_ = lastNonBlank + 1;
            inFirst = false;
            // Compared after trimming and lower-casing, so "[ PlayList ]" matches.
            inPlaylist = Lower(Trim(t.substr(1, t.find(']') - 1))) == kSection;
            if (inPlaylist && sectionHeader_ == kNone) {
                sectionHeader_ = index;
                // For an empty section, lastNonBlank stays on the header, so new keys follow it
                // directly.
                lastNonBlank = index;
                inFirst = true;
            }
            continue;
        }
        if (inFirst && !t.empty())
            lastNonBlank = index;
        // A line that starts with "[" but has no "]" is neither a header nor a key.
        if (!inPlaylist || t.empty() || t.front() == '[' || t.front() == ';' || t.front() == '#')
            continue;
        const auto eq = t.find('=');
        if (eq == std::string_view::npos)
            continue;
        Slot* slot = Find(Lower(Trim(t.substr(0, eq))), true);
        // The first occurrence wins; later duplicates are indexed nowhere.
        if (slot->readLine == kNone)
            slot->readLine = index;
        // A key that appears only in a later playlist section gets no ownLine, so Set appends a
        // new line for it.
        if (inFirst && slot->ownLine == kNone)
            slot->ownLine = index;
    }
    if (inFirst)
        appendAt_ = lastNonBlank + 1;
}

std::string_view PlsDocument::LineText(std::size_t line) const {
    return lines_[line];
}

std::optional<std::string_view> PlsDocument::View(std::string_view key) const {
    const Slot* slot = Find(Lower(Trim(key)));
    if (!slot)
        return std::nullopt;
    if (slot->set) {
        // As written by Set: everything after the name's "=", blanks included.
        const std::string_view line =
            slot->appended != kNone ? appended_[slot->appended] : LineText(slot->ownLine);
        // The value is not trimmed, because Set wrote it as given. Set("x", " a ") makes View
        // return " a ", with only surrounding quotes dropped.
        return Unquote(line.substr(line.find('=') + 1));
    }
    if (slot->readLine == kNone)
        return std::nullopt;
    return Unquote(ValueOf(LineText(slot->readLine)));
}

std::optional<std::string> PlsDocument::Value(std::string_view key) const {
    const auto view = View(key);
    return view ? std::optional<std::string>(std::string(*view)) : std::nullopt;
}

int PlsDocument::ReadInt(std::string_view key, int fallback) const {
    const auto v = View(key);
    return v ? ParseInt(Trim(*v)).value_or(fallback) : fallback;
}

void PlsDocument::Set(std::string_view key, std::string_view value) {
    const std::string_view name = Trim(key);
    Slot* slot = Find(Lower(name), true);
    if (slot->ownLine != kNone) {
        // An existing key keeps its place and the spelling of its name.
        const std::string_view t = Trim(lines_[slot->ownLine]);
        std::string& line = replaced_[slot->ownLine];
        // The name keeps its original spelling, but blanks around "=" are dropped. "File1 = a"
        // becomes "File1=new".
        line = std::string(Trim(t.substr(0, t.find('='))));
        line += '=';
        line += value;
        lines_[slot->ownLine] = line;
    } else if (slot->appended != kNone) {
        std::string& line = appended_[slot->appended];
        // The name as first written by Set is kept; only the value changes.
        line.erase(line.find('=') + 1);
        line += value;
    } else {
        // Only the first appended key sets this. appendAt_ then lies past every original line, so
        // the new header and keys come last.
        if (sectionHeader_ == kNone && !newSection_) {
            newSection_ = true;
            appendAt_ = lines_.size();
        }
        slot->appended = appended_.size();
        std::string line(name);
        line += '=';
        line += value;
        appended_.push_back(std::move(line));
    }
    slot->set = true;
}

std::string PlsDocument::Text() const {
    std::size_t total = 0;
    // Each line is given 2 bytes for the longest line end. The 16 extra bytes cover the optional
    // blank line and "[playlist]".
    for (const auto& l : lines_)
        total += l.size() + 2;
    for (const auto& l : appended_)
        total += l.size() + 2;
    std::string text;
    text.reserve(total + 16);
    bool first = true;
    const auto put = [&](std::string_view line) {
        // A line end goes before every line but the first, so the final newline is added
        // separately.
        if (!first)
            text += eol_;
        first = false;
        text += line;
    };
    for (std::size_t i = 0; i < appendAt_ && i < lines_.size(); ++i)
        put(lines_[i]);
    if (newSection_) {
        // A blank line separates the new section unless the text already ends with one. A document
        // that was never parsed gets none.
        if (!lines_.empty() && !Trim(lines_.back()).empty())
            put(std::string_view());
        put("[playlist]");
    }
    for (const auto& line : appended_)
        put(line);
    for (std::size_t i = appendAt_; i < lines_.size(); ++i)
        put(lines_[i]);
    // Empty output stays empty even when finalNewline_ is set.
    if (!first && finalNewline_)
        text += eol_;
    return text;
}

// Only keys read by Parse count; keys created by Set have no readLine. Each family is scanned
// downward and stops at the first hit, and n-- > 1 skips index 0. A family of size 8 whose highest
// read key is file5 gives 5.
std::size_t PlsDocument::HighestEntry() const {
    std::size_t highest = 0;
    for (const auto& family : numbered_)
        for (std::size_t n = family.size(); n-- > 1;)
            if (family[n].readLine != kNone) {
                highest = std::max(highest, n);
                break;
            }
    return highest;
}

} // namespace orvel::playlist::detail
