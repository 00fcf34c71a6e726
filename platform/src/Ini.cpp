#include "orvel/platform/Ini.h"

#include "orvel/platform/AtomicFile.h"

#include <charconv>
#include <fstream>
#include <limits>
#include <sstream>

namespace orvel::platform {
namespace {

constexpr std::size_t npos = std::string::npos;

char lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

std::string_view trim(std::string_view s) {
    const auto isSpace = [](char c) {
        return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v';
    };
    while (!s.empty() && isSpace(s.front()))
        s.remove_prefix(1);
    while (!s.empty() && isSpace(s.back()))
        s.remove_suffix(1);
    return s;
}

// A value wrapped in matching quotes loses them, as profile readers have always done.
std::string unquote(std::string_view v) {
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        v = v.substr(1, v.size() - 2);
    return std::string(v);
}

} // namespace

bool equalsIgnoreCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i]))
            return false;
    return true;
}

bool IniFile::load(const std::string& path) {
    lines_.clear();
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    std::ostringstream ss;
    ss << in.rdbuf();
    parse(ss.str());
    return true;
}

void IniFile::parse(std::string_view text) {
    lines_.clear();
    eol_ = text.find("\r\n") != npos ? "\r\n" : "\n";
    finalNewline_ = text.empty() || text.back() == '\n';
    std::size_t pos = 0;
    while (pos < text.size()) {
        std::size_t end = text.find('\n', pos);
        if (end == npos)
            end = text.size();
        std::string_view raw = text.substr(pos, end - pos);
        if (!raw.empty() && raw.back() == '\r')
            raw.remove_suffix(1);
        pos = end + 1;

        Line line;
        line.raw = std::string(raw);
        const std::string_view t = trim(raw);
        if (!t.empty() && t.front() == '[') {
            const auto close = t.find(']');
            if (close != npos) {
                line.kind = Line::Section;
                line.name = std::string(trim(t.substr(1, close - 1)));
            }
        } else if (!t.empty() && t.front() != ';' && t.front() != '#') {
            const auto eq = t.find('=');
            if (eq != npos) {
                line.kind = Line::Key;
                line.name = std::string(trim(t.substr(0, eq)));
                line.value = std::string(trim(t.substr(eq + 1)));
            }
        }
        lines_.push_back(std::move(line));
    }
}

std::string IniFile::text() const {
    std::string out;
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        out += lines_[i].raw;
        if (i + 1 < lines_.size() || finalNewline_)
            out += eol_;
    }
    return out;
}

bool IniFile::save(const std::string& path, std::string* error) const {
    return writeFileAtomically(path, text(), error);
}

std::size_t IniFile::findSection(std::string_view section) const {
    for (std::size_t i = 0; i < lines_.size(); ++i)
        if (lines_[i].kind == Line::Section && equalsIgnoreCase(lines_[i].name, section))
            return i;
    return npos;
}

std::size_t IniFile::sectionEnd(std::size_t s) const {
    std::size_t i = s + 1;
    while (i < lines_.size() && lines_[i].kind != Line::Section)
        ++i;
    return i;
}

std::size_t IniFile::findKey(std::size_t s, std::string_view key) const {
    const std::size_t end = sectionEnd(s);
    for (std::size_t i = s + 1; i < end; ++i)
        if (lines_[i].kind == Line::Key && equalsIgnoreCase(lines_[i].name, key))
            return i;
    return npos;
}

bool IniFile::hasSection(std::string_view section) const {
    return findSection(section) != npos;
}

bool IniFile::hasKey(std::string_view section, std::string_view key) const {
    return value(section, key).has_value();
}

std::optional<std::string> IniFile::value(std::string_view section, std::string_view key) const {
    // A section may appear more than once in hand-edited files; look through each in turn.
    for (std::size_t s = 0; s < lines_.size(); ++s) {
        if (lines_[s].kind != Line::Section || !equalsIgnoreCase(lines_[s].name, section))
            continue;
        const std::size_t k = findKey(s, key);
        if (k != npos)
            return unquote(lines_[k].value);
    }
    return std::nullopt;
}

std::string IniFile::readString(std::string_view section, std::string_view key,
                                std::string_view fallback) const {
    auto v = value(section, key);
    return v ? *v : std::string(fallback);
}

int IniFile::readInt(std::string_view section, std::string_view key, int fallback) const {
    const auto v = value(section, key);
    if (!v)
        return fallback;
    std::string_view s = trim(*v);
    if (!s.empty() && s.front() == '+')
        s.remove_prefix(1);
    long long n = 0;
    const auto [ptr, ec] = std::from_chars(s.data(), s.data() + s.size(), n);
    if (s.empty() || ec != std::errc() || ptr != s.data() + s.size())
        return fallback;
    if (n < std::numeric_limits<int>::min() || n > std::numeric_limits<int>::max())
        return fallback;
    return static_cast<int>(n);
}

void IniFile::writeString(std::string_view section, std::string_view key, std::string_view value) {
    Line line;
    line.kind = Line::Key;
    line.name = std::string(trim(key));
    line.value = std::string(value);
    line.raw = line.name + "=" + line.value;

    std::size_t s = findSection(section);
    if (s == npos) {
        if (!lines_.empty() && !trim(lines_.back().raw).empty())
            lines_.push_back(Line{}); // a blank line between sections, as Windows writes them
        Line header;
        header.kind = Line::Section;
        header.name = std::string(trim(section));
        header.raw = "[" + header.name + "]";
        lines_.push_back(std::move(header));
        lines_.push_back(std::move(line));
        return;
    }
    const std::size_t k = findKey(s, key);
    if (k != npos) {
        line.name = lines_[k].name; // keep the spelling already in the file
        line.raw = line.name + "=" + line.value;
        lines_[k] = std::move(line);
        return;
    }
    // Append after the last non-blank line of the section.
    std::size_t at = sectionEnd(s);
    while (at > s + 1 && trim(lines_[at - 1].raw).empty())
        --at;
    lines_.insert(lines_.begin() + static_cast<std::ptrdiff_t>(at), std::move(line));
}

void IniFile::writeInt(std::string_view section, std::string_view key, long long value) {
    writeString(section, key, std::to_string(value));
}

bool IniFile::eraseKey(std::string_view section, std::string_view key) {
    bool erased = false;
    for (std::size_t s = 0; s < lines_.size(); ++s) {
        if (lines_[s].kind != Line::Section || !equalsIgnoreCase(lines_[s].name, section))
            continue;
        for (std::size_t k = findKey(s, key); k != npos; k = findKey(s, key)) {
            lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(k));
            erased = true;
        }
    }
    return erased;
}

bool IniFile::eraseSection(std::string_view section) {
    bool erased = false;
    for (std::size_t s = findSection(section); s != npos; s = findSection(section)) {
        lines_.erase(lines_.begin() + static_cast<std::ptrdiff_t>(s),
                     lines_.begin() + static_cast<std::ptrdiff_t>(sectionEnd(s)));
        erased = true;
    }
    return erased;
}

std::vector<std::string> IniFile::sections() const {
    std::vector<std::string> out;
    for (const auto& l : lines_) {
        if (l.kind != Line::Section)
            continue;
        bool seen = false;
        for (const auto& o : out)
            seen = seen || equalsIgnoreCase(o, l.name);
        if (!seen)
            out.push_back(l.name);
    }
    return out;
}

std::vector<std::string> IniFile::keys(std::string_view section) const {
    std::vector<std::string> out;
    for (std::size_t s = 0; s < lines_.size(); ++s) {
        if (lines_[s].kind != Line::Section || !equalsIgnoreCase(lines_[s].name, section))
            continue;
        const std::size_t end = sectionEnd(s);
        for (std::size_t i = s + 1; i < end; ++i) {
            if (lines_[i].kind != Line::Key)
                continue;
            bool seen = false;
            for (const auto& o : out)
                seen = seen || equalsIgnoreCase(o, lines_[i].name);
            if (!seen)
                out.push_back(lines_[i].name);
        }
    }
    return out;
}

std::string iniReadString(const std::string& path, std::string_view section, std::string_view key) {
    IniFile f;
    f.load(path);
    return f.readString(section, key);
}

int iniReadInt(const std::string& path, std::string_view section, std::string_view key) {
    IniFile f;
    f.load(path);
    return f.readInt(section, key);
}

} // namespace orvel::platform
