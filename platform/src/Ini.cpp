/*
 * Keeps a profile file as a list of blocks, one per section header plus block 0 for the lines
 * before the first header, each line stored raw with the positions of its trimmed key name and
 * value. parse builds the blocks; indexLines maps each block's keys to their first line and
 * rebuildSectionIndex maps each section name to every block carrying it, so a section repeated in
 * the file is searched copy by copy. Reads go through find over these two indexes, writes edit
 * lines in place and keep the indexes in step, and text joins headers and lines back with the
 * document's line end.
 */
#include "orvel/platform/Ini.h"

#include "orvel/platform/AtomicFile.h"

#include <charconv>
#include <fstream>
#include <limits>
#include <sstream>
#include <unordered_set>

namespace orvel::platform {
namespace {

constexpr std::size_t npos = std::string::npos;

// Only ASCII A-Z fold, so UTF-8 bytes and the locale never change how names match.
char lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string lowered(std::string_view s) {
    std::string out(s);
    for (char& c : out)
        c = lower(c);
    return out;
}

// '\n' is not listed because lines are already split at it.
bool isSpace(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v';
}

std::string_view trim(std::string_view s) {
    while (!s.empty() && isSpace(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && isSpace(s.back()))
        s.remove_suffix(1);
    return s;
}

// "[Name]" (blanks around allowed, text after "]" ignored): the section name.
std::optional<std::string_view> headerName(std::string_view raw) {
    const std::string_view t = trim(raw);
    // A line is a header only when its first non-blank character is '[' and a ']' follows;
    // otherwise it is an ordinary line.
    if (t.empty() || t.front() != '[')
        return std::nullopt;
    const auto close = t.find(']');
    if (close == npos)
        return std::nullopt;
    // e.g. "  [ Main ] ; note" gives "Main".
    return trim(t.substr(1, close - 1));
}

// Builds "name=value" with no spaces, the form written for new and updated keys.
std::string joinKey(std::string_view name, std::string_view value) {
    std::string raw;
    raw.reserve(name.size() + 1 + value.size());
    raw.append(name).append(1, '=').append(value);
    return raw;
}

bool isBlank(std::string_view raw) {
    return trim(raw).empty();
}

} // namespace

// Hashing the lower-cased bytes makes names that NameEqual calls equal hash alike, as the
// unordered maps require.
std::size_t IniFile::NameHash::operator()(std::string_view name) const {
    std::size_t h = 1469598103934665603ull; // FNV-1a over the lower-cased bytes
    for (const char c : name)
        h = (h ^ static_cast<unsigned char>(lower(c))) * 1099511628211ull;
    return h;
}

bool IniFile::NameEqual::operator()(std::string_view a, std::string_view b) const {
    return equalsIgnoreCase(a, b);
}

bool equalsIgnoreCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i]))
            return false;
    return true;
}

IniFile::Line IniFile::makeKeyLine(std::string raw) {
    Line line;
    line.raw = std::move(raw);
    const std::string_view r = line.raw;
    const std::string_view t = trim(r);
    // Blank lines and lines starting with ';' or '#' stay non-key lines that are written back
    // verbatim.
    if (t.empty() || t.front() == ';' || t.front() == '#')
        return line;
    const auto eq = t.find('=');
    // A line without '=' is kept as text but never counts as a key.
    if (eq == npos)
        return line;
    // Offsets into raw are stored instead of views, because a short string's characters live
    // inside the object and move with the Line.
    const auto offset = [&r](std::string_view part) {
        return static_cast<std::uint32_t>(part.data() - r.data());
    };
    // e.g. ` Volume = "80" ` gives the name "Volume" and the value 80 without its quotes; "=5" is
    // a key with an empty name.
    const std::string_view name = trim(t.substr(0, eq));
    std::string_view value = trim(t.substr(eq + 1));
    // A value wrapped in matching quotes loses them, as profile readers have always done.
    if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
        value.back() == value.front())
        value = value.substr(1, value.size() - 2);
    line.isKey = true;
    // An empty name or value gets offset 0, so the later substr stays in range.
    line.nameAt = name.empty() ? 0 : offset(name);
    line.nameLength = static_cast<std::uint32_t>(name.size());
    line.valueAt = value.empty() ? 0 : offset(value);
    line.valueLength = static_cast<std::uint32_t>(value.size());
    return line;
}

void IniFile::indexLines(Block& block) {
    block.firstKey.clear();
    block.firstKey.reserve(block.lines.size());
    for (std::size_t i = 0; i < block.lines.size(); ++i)
        if (block.lines[i].isKey)
            block.firstKey.try_emplace(std::string(block.lines[i].name()), i);
}

// Block 0 has no header and is left out; a name seen in several blocks lists them in file order.
void IniFile::rebuildSectionIndex() {
    sectionIndex_.clear();
    for (std::size_t b = 1; b < blocks_.size(); ++b)
        sectionIndex_[blocks_[b].name].push_back(b);
}

bool IniFile::load(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        // A failed open still resets the document, so no earlier content survives.
        parse({});
        return false;
    }
    std::ostringstream ss;
    ss << in.rdbuf();
    parse(ss.str());
    return true;
}

void IniFile::parse(std::string_view text) {
    blocks_.assign(1, Block{});
    // One CR LF anywhere makes the whole document use CR LF when written back.
    eol_ = text.find("\r\n") != npos ? "\r\n" : "\n";
    // Remembers whether the last line ended in a newline, so text() can reproduce its absence.
    finalNewline_ = text.empty() || text.back() == '\n';
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == npos)
            end = text.size();
        std::string_view raw = text.substr(pos, end - pos);
        if (!raw.empty() && raw.back() == '\r')
            raw.remove_suffix(1);
        // e.g. "a=1\n" yields one line, not a trailing empty one, and finalNewline_ restores the
        // newline.
        pos = end + 1;
        if (const auto name = headerName(raw)) {
            Block block;
            block.header = std::string(raw);
            block.name = std::string(*name);
            blocks_.push_back(std::move(block));
        } else {
            blocks_.back().lines.push_back(makeKeyLine(std::string(raw)));
        }
    }
    // Each block is indexed only once all its lines are in place, since line positions are final
    // only then.
    for (auto& block : blocks_)
        indexLines(block);
    rebuildSectionIndex();
}

void IniFile::setLineEnd(std::string_view eol) {
    eol_ = std::string(eol);
}

std::string IniFile::text() const {
    std::string out;
    // The first pass only sizes the output so it is built with one allocation.
    std::size_t size = 0;
    for (const auto& block : blocks_) {
        size += block.header.size() + eol_.size();
        for (const auto& line : block.lines)
            size += line.raw.size() + eol_.size();
    }
    out.reserve(size);
    bool first = true;
    // eol_ goes between lines, not after them; the last one depends on finalNewline_.
    const auto put = [&](const std::string& line) {
        if (!first)
            out += eol_;
        out += line;
        first = false;
    };
    for (std::size_t b = 0; b < blocks_.size(); ++b) {
        // Block 0 has no header line to write.
        if (b > 0)
            put(blocks_[b].header);
        for (const auto& line : blocks_[b].lines)
            put(line.raw);
    }
    // A document with no lines gives empty text even when finalNewline_ is set.
    if (!first && finalNewline_)
        out += eol_;
    return out;
}

bool IniFile::save(const std::string& path, std::string* error) const {
    return writeFileAtomically(path, text(), error);
}

const IniFile::Line* IniFile::find(std::string_view section, std::string_view key) const {
    // A section may appear more than once in hand-edited files; each copy is looked through in
    // turn and the first occurrence of the key wins.
    const auto blocks = sectionIndex_.find(section);
    if (blocks == sectionIndex_.end())
        return nullptr;
    // The key is trimmed to match the stored names, which are trimmed too.
    const std::string_view k = trim(key);
    for (const std::size_t b : blocks->second) {
        const auto& block = blocks_[b];
        if (const auto it = block.firstKey.find(k); it != block.firstKey.end())
            return &block.lines[it->second];
    }
    return nullptr;
}

bool IniFile::hasSection(std::string_view section) const {
    return sectionIndex_.find(section) != sectionIndex_.end();
}

bool IniFile::hasKey(std::string_view section, std::string_view key) const {
    return find(section, key) != nullptr;
}

std::optional<std::string_view> IniFile::view(std::string_view section,
                                              std::string_view key) const {
    const Line* line = find(section, key);
    if (!line)
        return std::nullopt;
    return line->value();
}

std::optional<std::string> IniFile::value(std::string_view section, std::string_view key) const {
    const auto v = view(section, key);
    return v ? std::optional<std::string>(std::string(*v)) : std::nullopt;
}

std::string IniFile::readString(std::string_view section, std::string_view key,
                                std::string_view fallback) const {
    return std::string(view(section, key).value_or(fallback));
}

int IniFile::readInt(std::string_view section, std::string_view key, int fallback) const {
    const auto v = view(section, key);
    if (!v)
        return fallback;
    std::string_view s = trim(*v);
    // from_chars does not take a leading '+', so it is removed here; e.g. " +42 " reads 42, while
    // "42x" and "" give the fallback.
    if (!s.empty() && s.front() == '+')
        s.remove_prefix(1);
    long long n = 0;
    const auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), n);
    if (s.empty() || ec != std::errc() || ptr != s.data() + s.size())
        return fallback;
    // A value outside int, e.g. 3000000000, gives the fallback instead of wrapping.
    if (n < std::numeric_limits<int>::min() || n > std::numeric_limits<int>::max())
        return fallback;
    return static_cast<int>(n);
}

void IniFile::writeString(std::string_view section, std::string_view key, std::string_view value) {
    const std::string_view name = trim(key);
    auto blocks = sectionIndex_.find(section);
    if (blocks == sectionIndex_.end()) {
        // A new section at the end, after a blank line as Windows writes them.
        const Block& last = blocks_.back();
        const std::string& lastLine = last.lines.empty() ? last.header : last.lines.back().raw;
        // A blank line separates the new section unless the document is empty or already ends with
        // a blank line.
        if (!(blocks_.size() == 1 && last.lines.empty()) && !isBlank(lastLine))
            blocks_.back().lines.push_back(makeKeyLine({}));
        Block block;
        block.name = std::string(trim(section));
        block.header = "[" + block.name + "]";
        blocks_.push_back(std::move(block));
        sectionIndex_[std::string(section)].push_back(blocks_.size() - 1);
        blocks = sectionIndex_.find(section);
    }
    // Writes go to the first copy of a repeated section only: a key present only in a later copy
    // gets a new line in the first.
    Block& block = blocks_[blocks->second.front()];
    if (const auto it = block.firstKey.find(name); it != block.firstKey.end()) {
        // Rebuilding the line drops its old spacing, quotes and anything else on it: ` Volume =
        // "80"` written with 90 becomes "Volume=90".
        Line& line = block.lines[it->second];
        // Keep the spelling already in the file.
        line = makeKeyLine(joinKey(line.name(), value));
        return;
    }
    // After the last non-blank line of the section; only blank lines move down.
    std::size_t at = block.lines.size();
    while (at > 0 && isBlank(block.lines[at - 1].raw))
        --at;
    block.lines.insert(block.lines.begin() + static_cast<std::ptrdiff_t>(at),
                       makeKeyLine(joinKey(name, value)));
    // Inserting at `at` shifts only blank lines, which are never in firstKey, so the existing
    // index entries stay correct.
    block.firstKey.emplace(std::string(name), at);
}

// Written as plain decimal, which readInt reads back when it fits in an int.
void IniFile::writeInt(std::string_view section, std::string_view key, long long value) {
    writeString(section, key, std::to_string(value));
}

bool IniFile::eraseKey(std::string_view section, std::string_view key) {
    const auto blocks = sectionIndex_.find(section);
    if (blocks == sectionIndex_.end())
        return false;
    bool erased = false;
    for (const std::size_t b : blocks->second) {
        auto& lines = blocks_[b].lines;
        const auto before = lines.size();
        // Every occurrence in every copy of the section goes, and the block is reindexed because
        // line positions shifted.
        std::erase_if(
            lines, [&](const Line& l) { return l.isKey && equalsIgnoreCase(l.name(), trim(key)); });
        if (lines.size() != before) {
            erased = true;
            indexLines(blocks_[b]);
        }
    }
    return erased;
}

bool IniFile::eraseSection(std::string_view section) {
    const auto blocks = sectionIndex_.find(section);
    if (blocks == sectionIndex_.end())
        return false;
    const std::vector<std::size_t> doomed = blocks->second;
    // Erasing from the highest block index down keeps the indices still to be erased valid.
    for (auto it = doomed.rbegin(); it != doomed.rend(); ++it)
        blocks_.erase(blocks_.begin() + static_cast<std::ptrdiff_t>(*it));
    // Every later block's position changed, so the whole section index is rebuilt.
    rebuildSectionIndex();
    return true;
}

std::vector<std::string> IniFile::sections() const {
    std::vector<std::string> out;
    std::unordered_set<std::string> seen;
    // Names are deduplicated by their lower-cased form, keeping the first spelling in file order.
    for (std::size_t b = 1; b < blocks_.size(); ++b)
        if (seen.insert(lowered(blocks_[b].name)).second)
            out.push_back(blocks_[b].name);
    return out;
}

std::vector<std::string> IniFile::keys(std::string_view section) const {
    std::vector<std::string> out;
    const auto blocks = sectionIndex_.find(section);
    if (blocks == sectionIndex_.end())
        return out;
    std::unordered_set<std::string> seen;
    for (const std::size_t b : blocks->second)
        for (const auto& line : blocks_[b].lines)
            if (line.isKey && seen.insert(lowered(line.name())).second)
                out.emplace_back(line.name());
    return out;
}

// Each call loads and parses the whole file; a missing file, section or key gives the empty text.
std::string iniReadString(const std::string& path, std::string_view section, std::string_view key) {
    IniFile f;
    f.load(path);
    return f.readString(section, key);
}

// The same one-shot load; a missing or non-numeric value gives 0.
int iniReadInt(const std::string& path, std::string_view section, std::string_view key) {
    IniFile f;
    f.load(path);
    return f.readInt(section, key);
}

} // namespace orvel::platform
