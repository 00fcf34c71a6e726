/*
 * Reads the resource tree of a PE image held in memory. open checks the MZ and PE signatures,
 * finds the resource directory's address in the optional header, and builds a section table that
 * maps such addresses to file offsets. Walker then descends the type, name and language levels,
 * appending each leaf's bytes to entries_, and find searches that list. Every read goes through
 * u16/u32, which return nullopt rather than reading past the span. Entry data are subspans of the
 * caller's image, so the image must outlive them.
 */
#include "orvel/platform/PeResources.h"

#include <algorithm>
#include <cctype>

namespace orvel::platform {

namespace {

using Bytes = std::span<const std::uint8_t>;

// The walk visits at most this many directory entries, so a directory that points back into
// itself or shares huge subdirectories cannot make it run away.
constexpr std::size_t kMaxVisited = 1u << 16;

// Little-endian reads. The bound is checked as size minus at so that at + 2 cannot overflow.
std::optional<std::uint16_t> u16(Bytes b, std::size_t at) {
    if (at > b.size() || b.size() - at < 2)
        return std::nullopt;
    return static_cast<std::uint16_t>(b[at] | (b[at + 1] << 8));
}

std::optional<std::uint32_t> u32(Bytes b, std::size_t at) {
    if (at > b.size() || b.size() - at < 4)
        return std::nullopt;
    return static_cast<std::uint32_t>(b[at]) | (static_cast<std::uint32_t>(b[at + 1]) << 8) |
           (static_cast<std::uint32_t>(b[at + 2]) << 16) |
           (static_cast<std::uint32_t>(b[at + 3]) << 24);
}

// The parts of a section header needed to turn an address into file bytes. rawSize and rawOffset
// locate the section's bytes in the image.
struct Section {
    std::uint32_t virtualAddress = 0;
    std::uint32_t virtualSize = 0;
    std::uint32_t rawSize = 0;
    std::uint32_t rawOffset = 0;
};

// Compares ASCII case-insensitively, so resource names match regardless of case.
bool sameText(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// A numeric ID never matches a text ID, even when the text spells the same number.
bool sameId(const ResourceId& a, const ResourceId& b) {
    if (a.index() != b.index())
        return false;
    if (const auto* n = std::get_if<std::uint16_t>(&a))
        return *n == std::get<std::uint16_t>(b);
    return sameText(std::get<std::string>(a), std::get<std::string>(b));
}

// Input is one 16-bit unit, so at most three bytes are written; e.g. 0xE9 becomes C3 A9.
void appendUtf8(std::string& out, std::uint32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// Walks one resource tree. root_ and rootSize_ bound every directory read to the section holding
// the root. visited_ counts entries across the whole walk.
class Walker {
public:
    Walker(Bytes image, std::vector<Section> sections, std::size_t root, std::size_t rootSize)
        : image_(image), sections_(std::move(sections)), root_(root), rootSize_(rootSize) {}

    // Only a failure at the root level makes walk fail. A deeper directory that cannot be read is
    // skipped. In each target, the high bit marks a subdirectory and the low 31 bits give its
    // offset from the root.
    bool walk(std::vector<ResourceEntry>& out) {
        std::vector<std::pair<ResourceId, std::uint32_t>> types;
        if (!readDirectory(0, types))
            return false;
        for (const auto& [type, typeDir] : types) {
            std::vector<std::pair<ResourceId, std::uint32_t>> names;
            // A type or name entry pointing straight at data, rather than at a subdirectory, is
            // skipped.
            if (!(typeDir & 0x80000000u) || !readDirectory(typeDir & 0x7FFFFFFFu, names))
                continue;
            for (const auto& [name, nameDir] : names) {
                std::vector<std::pair<ResourceId, std::uint32_t>> languages;
                if (!(nameDir & 0x80000000u) || !readDirectory(nameDir & 0x7FFFFFFFu, languages))
                    continue;
                for (const auto& [language, dataEntry] : languages) {
                    if (dataEntry & 0x80000000u)
                        continue; // a fourth level is not part of the format
                    if (auto data = readData(dataEntry)) {
                        // A language given by name rather than number is recorded as language 0.
                        const auto* id = std::get_if<std::uint16_t>(&language);
                        out.push_back({type, name, id ? *id : std::uint16_t{0}, *data});
                    }
                }
            }
        }
        return true;
    }

private:
    // Bytes of the resource section from `offset` (relative to the directory root) on.
    Bytes directoryBytes() const { return image_.subspan(root_, rootSize_); }

    // A directory header is 16 bytes, with the named-entry count at +12 and the ID-entry count at
    // +14. The 8-byte entries follow it. For example, 2 named and 3 IDs give 5 entries at
    // offset+16 through offset+55.
    bool readDirectory(std::uint32_t offset,
                       std::vector<std::pair<ResourceId, std::uint32_t>>& out) {
        const Bytes dir = directoryBytes();
        const auto named = u16(dir, std::size_t{offset} + 12);
        const auto ids = u16(dir, std::size_t{offset} + 14);
        if (!named || !ids)
            return false;
        const std::size_t count = std::size_t{*named} + *ids;
        for (std::size_t i = 0; i < count; ++i) {
            // The counter is shared by every level, so at most 65536 entries are read across the
            // whole tree.
            if (++visited_ > kMaxVisited)
                return false;
            const std::size_t at = std::size_t{offset} + 16 + i * 8;
            const auto nameField = u32(dir, at);
            const auto target = u32(dir, at + 4);
            if (!nameField || !target)
                return false; // runs past the section: the walk ends here
            if (*nameField & 0x80000000u) {
                auto text = readName(*nameField & 0x7FFFFFFFu);
                // An unreadable name drops only this entry.
                if (!text)
                    continue;
                out.emplace_back(std::move(*text), *target);
            } else {
                out.emplace_back(static_cast<std::uint16_t>(*nameField & 0xFFFF), *target);
            }
        }
        return true;
    }

    // A name is a 16-bit length followed by that many UTF-16 units. Once the first u16 succeeds,
    // offset + 2 fits in the span, so the subtraction cannot wrap and every u16 in the loop
    // succeeds.
    std::optional<std::string> readName(std::uint32_t offset) const {
        const Bytes dir = directoryBytes();
        const auto length = u16(dir, offset);
        if (!length || dir.size() - offset - 2 < std::size_t{*length} * 2)
            return std::nullopt;
        std::string text;
        for (std::size_t i = 0; i < *length; ++i)
            appendUtf8(text, *u16(dir, offset + 2 + i * 2));
        return text;
    }

    // A data entry holds an address at +0 and a size at +4. For example, a section at 0x3000 with
    // raw bytes at file offset 0x800 maps address 0x3010, size 0x20, to bytes 0x810 through 0x82F.
    std::optional<Bytes> readData(std::uint32_t offset) const {
        const Bytes dir = directoryBytes();
        const auto rva = u32(dir, offset);
        const auto size = u32(dir, std::size_t{offset} + 4);
        if (!rva || !size)
            return std::nullopt;
        for (const Section& s : sections_) {
            if (*rva < s.virtualAddress)
                continue;
            const std::uint64_t into = *rva - s.virtualAddress;
            const std::uint64_t raw =
                std::min<std::uint64_t>(s.rawSize, image_.size() - s.rawOffset);
            if (into >= raw)
                continue;
            // The first section that contains the address decides the outcome. If the data does
            // not fit in that section, the later sections are not tried.
            if (raw - into < *size)
                return std::nullopt; // the data runs past its section
            return image_.subspan(s.rawOffset + into, *size);
        }
        return std::nullopt;
    }

    Bytes image_;
    std::vector<Section> sections_;
    std::size_t root_;
    std::size_t rootSize_;
    std::size_t visited_ = 0;
};

} // namespace

// "12" and "#12" become the number 12. "70000", "#70000" and "abc" stay text, unchanged and
// including any '#'. Limiting input to five digits keeps stoul within range.
ResourceId resourceIdFromText(std::string_view text) {
    std::string_view digits = text;
    if (!digits.empty() && digits.front() == '#')
        digits.remove_prefix(1);
    if (!digits.empty() && digits.size() <= 5 &&
        std::all_of(digits.begin(), digits.end(),
                    [](char c) { return std::isdigit(static_cast<unsigned char>(c)); })) {
        const unsigned long n = std::stoul(std::string(digits));
        if (n <= 0xFFFF)
            return static_cast<std::uint16_t>(n);
    }
    return std::string(text);
}

// Clears the previous state first, so a failed open leaves the object closed and empty.
bool PeResources::open(std::span<const std::uint8_t> image) {
    open_ = false;
    entries_.clear();
    if (image.size() < 64 || image[0] != 'M' || image[1] != 'Z')
        return false;
    // The 64-byte minimum checked above makes the offset at 0x3C readable, so this dereference
    // cannot be empty.
    const std::uint32_t pe = *u32(image, 0x3C);
    const auto signature = u32(image, pe);
    if (!signature || *signature != 0x00004550u) // "PE\0\0"
        return false;
    // The COFF header follows the 4-byte signature. The optional header starts after the COFF
    // header's 20 bytes.
    const std::size_t coff = std::size_t{pe} + 4;
    const auto sectionCount = u16(image, coff + 2);
    const auto optionalSize = u16(image, coff + 16);
    const std::size_t optional = coff + 20;
    const auto magic = u16(image, optional);
    if (!sectionCount || !optionalSize || !magic)
        return false;
    std::size_t dirCountAt = 0;
    // 0x10B marks PE32 and 0x20B marks PE32+. The data-directory count sits 16 bytes further in
    // PE32+ because of that format's wider fields.
    if (*magic == 0x10B)
        dirCountAt = optional + 92;
    else if (*magic == 0x20B)
        dirCountAt = optional + 108;
    else
        return false;
    const auto dirCount = u32(image, dirCountAt);
    // The resource table is data directory 2, so at least three entries must exist and the third
    // must end within the declared optional header.
    if (!dirCount || *dirCount < 3 || dirCountAt + 4 + 3 * 8 > optional + *optionalSize)
        return false;
    // Each directory entry is an 8-byte address and size pair. Only the address is used.
    const auto resourceRva = u32(image, dirCountAt + 4 + 2 * 8);
    if (!resourceRva || *resourceRva == 0)
        return false;

    std::vector<Section> sections;
    // The section table follows the optional header, with 40 bytes per section.
    const std::size_t table = optional + *optionalSize;
    for (std::size_t i = 0; i < *sectionCount; ++i) {
        const std::size_t at = table + i * 40;
        const auto vsize = u32(image, at + 8);
        const auto va = u32(image, at + 12);
        const auto rawSize = u32(image, at + 16);
        const auto rawOffset = u32(image, at + 20);
        if (!vsize || !va || !rawSize || !rawOffset)
            return false;
        // A section whose raw data starts past the image is left out. Later code relies on this
        // when subtracting rawOffset.
        if (*rawOffset >= image.size())
            continue;
        sections.push_back({*va, *vsize, *rawSize, *rawOffset});
    }
    // The directory root lies in the section holding its address; every directory offset is
    // relative to it and must stay inside that section's bytes.
    std::size_t root = 0, rootSize = 0;
    bool found = false;
    for (const Section& s : sections) {
        if (*resourceRva < s.virtualAddress)
            continue;
        const std::uint64_t into = *resourceRva - s.virtualAddress;
        const std::uint64_t raw = std::min<std::uint64_t>(s.rawSize, image.size() - s.rawOffset);
        if (into < raw) {
            root = s.rawOffset + into;
            rootSize = raw - into;
            found = true;
            break;
        }
    }
    if (!found)
        return false;
    Walker walker(image, sections, root, rootSize);
    // A walk cut short still counts as success if it collected any entries.
    if (!walker.walk(entries_)) {
        if (entries_.empty())
            return false;
    }
    open_ = true;
    return true;
}

// Returns the first match in walk order, so with several languages the one listed first wins.
std::optional<std::span<const std::uint8_t>> PeResources::find(const ResourceId& type,
                                                               const ResourceId& name) const {
    for (const ResourceEntry& e : entries_) {
        if (sameId(e.type, type) && sameId(e.name, name))
            return e.data;
    }
    return std::nullopt;
}

} // namespace orvel::platform
