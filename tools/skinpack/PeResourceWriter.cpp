/*
 * Builds a minimal 64-bit PE image whose only section is .rsrc, holding the given resources.
 * writeResourceModule groups the resources into a type-to-name tree ordered by IdLess, with string
 * ids uppercased. buildSection lays out the three directory levels, the data entries, the name
 * strings and the data blobs in one buffer, using offsets relative to the section start. The
 * headers are then wrapped around that buffer. The section sits at RVA kRsrcRva and file offset
 * kHeadersSize, so every data RVA is kRsrcRva plus the blob's section offset.
 */
#include "PeResourceWriter.h"

#include <algorithm>
#include <cctype>
#include <map>
#include <string>

namespace orvel::skinpack {

namespace {

// Sections align to 4 KiB in memory and 512 bytes in the file. The single section starts at RVA
// 0x1000, and the headers fill exactly one 0x200 file block before it.
constexpr std::uint32_t kSectionAlign = 0x1000;
constexpr std::uint32_t kFileAlign = 0x200;
constexpr std::uint32_t kRsrcRva = 0x1000;
constexpr std::uint32_t kHeadersSize = 0x200;

// Rounds v up to a multiple of a, which must be nonzero; e.g. alignUp(0x1234, 0x200) gives 0x1400.
std::uint32_t alignUp(std::uint32_t v, std::uint32_t a) {
    return (v + a - 1) / a * a;
}

// Patches little-endian values into b at byte p. Callers size b first, because operator[] never
// grows the vector.
struct Out {
    std::vector<std::uint8_t> b;
    void at16(std::size_t p, std::uint32_t v) {
        b[p] = v & 0xFF;
        b[p + 1] = (v >> 8) & 0xFF;
    }
    void at32(std::size_t p, std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            b[p + i] = (v >> (8 * i)) & 0xFF;
    }
    void at64(std::size_t p, std::uint64_t v) {
        for (int i = 0; i < 8; ++i)
            b[p + i] = (v >> (8 * i)) & 0xFF;
    }
};

// Directory order: named entries first, sorted by name, then numbered ones in ascending order.
struct IdLess {
    // When exactly one id is a string, returning `an` puts the named one first; two strings
    // compare bytewise and two numbers by value.
    bool operator()(const platform::ResourceId& a, const platform::ResourceId& b) const {
        const bool an = std::holds_alternative<std::string>(a);
        const bool bn = std::holds_alternative<std::string>(b);
        if (an != bn)
            return an;
        if (an)
            return std::get<std::string>(a) < std::get<std::string>(b);
        return std::get<std::uint16_t>(a) < std::get<std::uint16_t>(b);
    }
};

// Uppercases string ids byte by byte with std::toupper and leaves numeric ids unchanged. Names
// that differ only in case therefore land on the same tree key.
platform::ResourceId normalised(const platform::ResourceId& id) {
    if (const auto* s = std::get_if<std::string>(&id)) {
        std::string up = *s;
        std::transform(up.begin(), up.end(), up.begin(),
                       [](unsigned char c) { return static_cast<char>(std::toupper(c)); });
        return up;
    }
    return id;
}

using Tree =
    std::map<platform::ResourceId, std::map<platform::ResourceId, const Resource*, IdLess>, IdLess>;

// Lays out the resource section starting at RVA kRsrcRva.
std::vector<std::uint8_t> buildSection(const Tree& tree) {
    std::size_t nameDirs = 0, leaves = 0;
    for (const auto& [type, names] : tree) {
        ++nameDirs;
        leaves += names.size();
    }
    // Directories: root, one per type, one language directory per resource (one entry each).
    const std::size_t dirBytes = 16 + 8 * tree.size() + 16 * nameDirs + 8 * leaves + 24 * leaves;
    // The 16-byte data entries follow the directories directly, and the name strings follow the
    // data entries.
    const std::size_t dataEntries = dirBytes;
    std::size_t stringsAt = dataEntries + 16 * leaves;
    // Names first, then the data.
    std::map<std::string, std::uint32_t> stringOffsets;
    std::size_t cursor = stringsAt;
    // Each distinct string is stored once, even when a type and a name share it. It is a 16-bit
    // length followed by 16 bits per character, so "SKIN" takes 10 bytes.
    auto addString = [&](const platform::ResourceId& id) {
        if (const auto* s = std::get_if<std::string>(&id)) {
            if (!stringOffsets.count(*s)) {
                stringOffsets[*s] = static_cast<std::uint32_t>(cursor);
                cursor += 2 + 2 * s->size();
            }
        }
    };
    for (const auto& [type, names] : tree) {
        addString(type);
        for (const auto& [name, res] : names)
            addString(name);
    }
    // Rounds up to 8 so that the first blob starts 8-aligned. Each blob below is padded to 8 the
    // same way, which gives the section's total size.
    cursor = (cursor + 7) & ~std::size_t{7};
    std::size_t total = cursor;
    for (const auto& [type, names] : tree)
        for (const auto& [name, res] : names)
            total = ((total + res->data.size()) + 7) & ~std::size_t{7};

    Out o;
    o.b.assign(total, 0);
    // Only the named and numbered entry counts are written, at offsets 12 and 14. The other header
    // fields stay zero from assign().
    auto writeDirHeader = [&](std::size_t at, std::size_t named, std::size_t ids) {
        o.at16(at + 12, static_cast<std::uint32_t>(named));
        o.at16(at + 14, static_cast<std::uint32_t>(ids));
    };
    // A string id becomes its string offset with the high bit set. A numeric id is stored as it
    // is.
    auto idField = [&](const platform::ResourceId& id) -> std::uint32_t {
        if (const auto* s = std::get_if<std::string>(&id))
            return 0x80000000u | stringOffsets.at(*s);
        return std::get<std::uint16_t>(id);
    };
    auto countNamed = [](const auto& m) {
        return static_cast<std::size_t>(std::count_if(m.begin(), m.end(), [](const auto& kv) {
            return std::holds_alternative<std::string>(kv.first);
        }));
    };

    std::size_t next = 16 + 8 * tree.size(); // first free directory byte
    std::size_t leaf = 0;
    std::size_t dataCursor = cursor;
    // Root entry i sits at 16 + 8i, and its offset carries the high bit that marks a subdirectory.
    writeDirHeader(0, countNamed(tree), tree.size() - countNamed(tree));
    std::size_t typeIndex = 0;
    for (const auto& [type, names] : tree) {
        const std::size_t typeDir = next;
        next += 16 + 8 * names.size();
        o.at32(16 + 8 * typeIndex, idField(type));
        o.at32(16 + 8 * typeIndex + 4, 0x80000000u | static_cast<std::uint32_t>(typeDir));
        writeDirHeader(typeDir, countNamed(names), names.size() - countNamed(names));
        std::size_t nameIndex = 0;
        for (const auto& [name, res] : names) {
            // Each resource gets its own 24-byte language directory: a header plus one entry. That
            // entry lacks the high bit, so it points at a data entry rather than another
            // directory.
            const std::size_t langDir = next;
            next += 24;
            o.at32(typeDir + 16 + 8 * nameIndex, idField(name));
            o.at32(typeDir + 16 + 8 * nameIndex + 4,
                   0x80000000u | static_cast<std::uint32_t>(langDir));
            writeDirHeader(langDir, 0, 1);
            const std::size_t entry = dataEntries + 16 * leaf;
            o.at32(langDir + 16, 0x0409); // English (United States)
            o.at32(langDir + 20, static_cast<std::uint32_t>(entry));
            // The data entry holds the blob's RVA and size; its remaining fields stay zero.
            o.at32(entry, kRsrcRva + static_cast<std::uint32_t>(dataCursor));
            o.at32(entry + 4, static_cast<std::uint32_t>(res->data.size()));
            std::copy(res->data.begin(), res->data.end(), o.b.begin() + dataCursor);
            dataCursor = (dataCursor + res->data.size() + 7) & ~std::size_t{7};
            ++nameIndex;
            ++leaf;
        }
        ++typeIndex;
    }
    // Strings are written last, once every offset is known. Each byte becomes one 16-bit unit.
    for (const auto& [text, at] : stringOffsets) {
        o.at16(at, static_cast<std::uint32_t>(text.size()));
        for (std::size_t i = 0; i < text.size(); ++i)
            o.at16(at + 2 + 2 * i, static_cast<unsigned char>(text[i]));
    }
    return o.b;
}

} // namespace

// If two resources share a type and name after uppercasing, the later one replaces the earlier in
// the tree. The tree holds pointers into `resources`, which must outlive buildSection.
std::vector<std::uint8_t> writeResourceModule(const std::vector<Resource>& resources) {
    Tree tree;
    for (const Resource& r : resources)
        tree[normalised(r.type)][normalised(r.name)] = &r;
    const std::vector<std::uint8_t> section = buildSection(tree);
    const auto sectionSize = static_cast<std::uint32_t>(section.size());
    // The max with 1 keeps at least one 512-byte raw block even when the section is empty.
    const std::uint32_t rawSize = alignUp(std::max<std::uint32_t>(sectionSize, 1), kFileAlign);

    Out o;
    o.b.assign(kHeadersSize + rawSize, 0);
    o.b[0] = 'M';
    o.b[1] = 'Z';
    // The DOS header's PE-header offset at 0x3C points at 0x40, right after the 64-byte DOS
    // header.
    o.at32(0x3C, 0x40);
    o.at32(0x40, 0x00004550); // "PE\0\0"
    const std::size_t coff = 0x44;
    o.at16(coff, 0x8664);      // x86-64
    o.at16(coff + 2, 1);       // one section
    // The PE32+ fixed fields take 112 bytes, plus 16 data directories of 8 bytes each, for 240 in
    // total.
    o.at16(coff + 16, 240);    // optional header size
    o.at16(coff + 18, 0x2022); // executable image, large addresses, DLL
    const std::size_t opt = coff + 20;
    // 0x20B is the PE32+ optional-header magic.
    o.at16(opt, 0x20B);
    o.b[opt + 2] = 2;                 // linker version
    o.at32(opt + 8, rawSize);         // initialised data
    o.at64(opt + 24, 0x180000000ull); // image base
    o.at32(opt + 32, kSectionAlign);
    o.at32(opt + 36, kFileAlign);
    o.at16(opt + 40, 6); // operating system version
    o.at16(opt + 48, 6); // subsystem version
    // SizeOfImage is the section's end rounded up to a page; a 0x2345-byte section gives
    // alignUp(0x3345, 0x1000) = 0x4000.
    o.at32(opt + 56, alignUp(kRsrcRva + std::max<std::uint32_t>(sectionSize, 1), kSectionAlign));
    o.at32(opt + 60, kHeadersSize);
    o.at16(opt + 68, 2);      // Windows GUI subsystem
    o.at16(opt + 70, 0x0100); // NX compatible
    // Stack reserve and commit, then heap reserve and commit.
    o.at64(opt + 72, 0x100000);
    o.at64(opt + 80, 0x1000);
    o.at64(opt + 88, 0x100000);
    o.at64(opt + 96, 0x1000);
    o.at32(opt + 108, 16); // data directories
    // Data directory 2 is the resource table, and it points at the whole section.
    o.at32(opt + 112 + 2 * 8, kRsrcRva);
    o.at32(opt + 112 + 2 * 8 + 4, sectionSize);
    // The section header sits at 0x58 + 240 = 0x148 and is 40 bytes long, ending at 0x170 inside
    // the 0x200 header block.
    const std::size_t sec = opt + 240;
    const char name[8] = {'.', 'r', 's', 'r', 'c', 0, 0, 0};
    std::copy(name, name + 8, o.b.begin() + sec);
    // The virtual size is the exact section size, while the raw size is padded to the file
    // alignment.
    o.at32(sec + 8, sectionSize);
    o.at32(sec + 12, kRsrcRva);
    o.at32(sec + 16, rawSize);
    o.at32(sec + 20, kHeadersSize);
    o.at32(sec + 36, 0x40000040); // initialised data, readable
    std::copy(section.begin(), section.end(), o.b.begin() + kHeadersSize);
    return o.b;
}

} // namespace orvel::skinpack
