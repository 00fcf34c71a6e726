#pragma once
// A folder of skin files carried in one fuzz input: each file is the line "\n--8<-- NAME\n"
// followed by its bytes, up to the next such line. Bytes before the first file are ignored.
// NAME may hold "/" for subfolders and "\" as a plain character, as unpacked archives do.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace orvel::fuzz {

inline constexpr std::string_view kMemberMark = "\n--8<-- ";

struct Member {
    std::string name;
    std::string_view bytes;
};

inline std::vector<Member> splitMembers(std::string_view input) {
    constexpr auto npos = std::string_view::npos;
    const std::string_view opening = kMemberMark.substr(1); // the first mark, at the very start
    std::vector<Member> out;
    std::size_t nameFrom = 0;
    if (input.starts_with(opening)) {
        nameFrom = opening.size();
    } else {
        const std::size_t first = input.find(kMemberMark);
        if (first == npos)
            return out;
        nameFrom = first + kMemberMark.size();
    }
    for (;;) {
        const std::size_t nameEnd = input.find('\n', nameFrom);
        if (nameEnd == npos)
            break;
        // The line feed ending a name may begin the next mark: an empty file.
        const std::size_t next = input.find(kMemberMark, nameEnd);
        const std::size_t end = next == npos ? input.size() : next;
        const std::size_t from = nameEnd + 1;
        out.push_back({std::string(input.substr(nameFrom, nameEnd - nameFrom)),
                       end > from ? input.substr(from, end - from) : std::string_view()});
        if (next == npos)
            break;
        nameFrom = next + kMemberMark.size();
    }
    return out;
}

inline std::string joinMembers(const std::vector<std::pair<std::string, std::string>>& files) {
    std::string out;
    for (const auto& [name, bytes] : files) {
        out += kMemberMark;
        out += name;
        out += '\n';
        out += bytes;
    }
    return out;
}

} // namespace orvel::fuzz
