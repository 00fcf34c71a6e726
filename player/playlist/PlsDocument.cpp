#include "playlist/PlsDocument.h"

#include "playlist/TextLines.h"

#include <charconv>
#include <limits>

namespace orvel::playlist::detail {
namespace {

constexpr std::string_view kSection = "playlist";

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
    std::string out(s);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return out;
}

std::string Unquote(std::string_view v) {
    if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
        v = v.substr(1, v.size() - 2);
    return std::string(v);
}

} // namespace

void PlsDocument::Parse(std::string_view text) {
    *this = PlsDocument();
    eol_ = text.find("\r\n") != std::string_view::npos ? "\r\n" : "\n";
    finalNewline_ = text.empty() || text.back() == '\n';
    bool inPlaylist = false;
    bool inFirst = false;
    std::size_t lastNonBlank = 0;
    for (std::string_view raw : SplitLines(text)) {
        const std::size_t index = lines_.size();
        lines_.push_back(std::string(raw));
        const std::string_view t = Trim(raw);
        if (!t.empty() && t.front() == '[' && t.find(']') != std::string_view::npos) {
            if (inFirst)
                appendAt_ = lastNonBlank + 1;
            inFirst = false;
            inPlaylist = Lower(Trim(t.substr(1, t.find(']') - 1))) == kSection;
            if (inPlaylist && sectionHeader_ == std::string::npos) {
                sectionHeader_ = index;
                lastNonBlank = index;
                inFirst = true;
            }
            continue;
        }
        if (inFirst && !t.empty())
            lastNonBlank = index;
        if (!inPlaylist || t.empty() || t.front() == '[' || t.front() == ';' || t.front() == '#')
            continue;
        const auto eq = t.find('=');
        if (eq == std::string_view::npos)
            continue;
        const std::string name = Lower(Trim(t.substr(0, eq)));
        values_.try_emplace(name, std::string(Trim(t.substr(eq + 1))));
        if (inFirst)
            inFile_.try_emplace(name, index);
    }
    if (inFirst)
        appendAt_ = lastNonBlank + 1;
}

std::optional<std::string> PlsDocument::Value(std::string_view key) const {
    const auto it = values_.find(Lower(Trim(key)));
    if (it == values_.end())
        return std::nullopt;
    return Unquote(it->second);
}

int PlsDocument::ReadInt(std::string_view key, int fallback) const {
    const auto v = Value(key);
    if (!v)
        return fallback;
    std::string_view s = Trim(*v);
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

void PlsDocument::Set(std::string_view key, std::string_view value) {
    const std::string name(Trim(key));
    const std::string lower = Lower(name);
    // An existing key keeps its place and the spelling of its name.
    const auto rewrite = [&](std::string& line) {
        const std::string_view t = Trim(line);
        line = std::string(Trim(t.substr(0, t.find('=')))) + "=" + std::string(value);
    };
    if (const auto it = inFile_.find(lower); it != inFile_.end()) {
        rewrite(lines_[it->second]);
    } else if (const auto a = appendedIndex_.find(lower); a != appendedIndex_.end()) {
        rewrite(appended_[a->second]);
    } else {
        if (sectionHeader_ == std::string::npos && !newSection_) {
            newSection_ = true;
            appendAt_ = lines_.size();
        }
        appendedIndex_.emplace(lower, appended_.size());
        appended_.push_back(name + "=" + std::string(value));
    }
    values_[lower] = std::string(value);
}

std::string PlsDocument::Text() const {
    std::vector<std::string_view> out;
    out.reserve(lines_.size() + appended_.size() + 2);
    for (std::size_t i = 0; i < appendAt_ && i < lines_.size(); ++i)
        out.push_back(lines_[i]);
    if (newSection_) {
        if (!lines_.empty() && !Trim(lines_.back()).empty())
            out.push_back(std::string_view());
        out.push_back("[playlist]");
    }
    for (const auto& line : appended_)
        out.push_back(line);
    for (std::size_t i = appendAt_; i < lines_.size(); ++i)
        out.push_back(lines_[i]);
    std::string text;
    for (std::size_t i = 0; i < out.size(); ++i) {
        text += out[i];
        if (i + 1 < out.size() || finalNewline_)
            text += eol_;
    }
    return text;
}

std::vector<std::string> PlsDocument::Keys() const {
    std::vector<std::string> keys;
    keys.reserve(values_.size());
    for (const auto& [k, v] : values_)
        keys.push_back(k);
    return keys;
}

} // namespace orvel::playlist::detail
