// The PE resource reader against a resource library linked by an independent tool chain
// (mingw windres + ld), and against damaged copies of it.
#include "orvel/platform/PeResources.h"
#include "orvel/platform/Dib.h"
#include "orvel/testing/Bmp.h"
#include "orvel/testing/Process.h"
#include "orvel/testing/TempDir.h"

#include <gtest/gtest.h>

using namespace orvel::platform;
using namespace orvel::testing;

namespace {

// Views the string's bytes without copying, so the string must outlive the span.
std::span<const std::uint8_t> bytesOf(const std::string& s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}
std::string textOf(std::span<const std::uint8_t> b) {
    // Copies the bytes back into a string so they can be compared as text.
    return {b.begin(), b.end()};
}

// Links a resource-only library from `rc` in `dir`; empty when the tool chain is missing.
std::string linkWithMingw(const TempDir& dir, const std::string& rc) {
    // The cpp preprocessor is needed because windres is told to use it below.
    if (!haveProgram("x86_64-w64-mingw32-windres") || !haveProgram("x86_64-w64-mingw32-ld") ||
        !haveProgram("cpp"))
        return {};
    dir.write("skin.rc", rc);
    const auto compiled =
        run({"x86_64-w64-mingw32-windres", "--preprocessor=cpp", "-I", dir.file(""),
             dir.file("skin.rc"), "-O", "coff", "-o", dir.file("skin.o")});
    EXPECT_EQ(compiled.exitCode, 0) << compiled.output;
    // "-e 0" sets an entry point of zero, which suits a library that holds only resources.
    const auto linked = run({"x86_64-w64-mingw32-ld", "--dll", "-e", "0", "-o",
                             dir.file("skin.dll"), dir.file("skin.o")});
    EXPECT_EQ(linked.exitCode, 0) << linked.output;
    return readFile(dir.file("skin.dll"));
}

} // namespace

TEST(PeResources, ReadsALibraryLinkedByMingw) {
    TempDir dir;
    dir.write("layout.txt", "Version=2\nplayleft=75\n");
    dir.write("colors.txt", "[Text]\nNormal=#6aceff\n");
    dir.write("main.bmp", bmpFile24(3, 2, {0xFF00FF, 0x102030, 0xFFFFFF, 1, 2, 3}));
    // Three resources cover a text name, a numeric id and a bitmap, so both ways of naming a
    // resource are tested.
    const std::string dll = linkWithMingw(
        dir, "INIFILE RCDATA \"" + dir.file("layout.txt") + "\"\n100 RCDATA \"" +
                 dir.file("colors.txt") + "\"\nMain BITMAP \"" + dir.file("main.bmp") + "\"\n");
    if (dll.empty())
        GTEST_SKIP() << "mingw binutils are not installed";
    PeResources pe;
    ASSERT_TRUE(pe.open(bytesOf(dll)));
    // Names match without regard to case; numbers by number.
    for (const char* name : {"INIFILE", "inifile", "IniFile"}) {
        auto layout = pe.find(kResourceRcData, std::string(name));
        ASSERT_TRUE(layout) << name;
        EXPECT_EQ(textOf(*layout), "Version=2\nplayleft=75\n");
    }
    // resourceIdFromText turns "100" into the number, which matches the numeric resource.
    auto colours = pe.find(kResourceRcData, resourceIdFromText("100"));
    ASSERT_TRUE(colours);
    EXPECT_EQ(textOf(*colours), "[Text]\nNormal=#6aceff\n");
    // The same characters given as a string name do not match a numeric id.
    EXPECT_FALSE(pe.find(kResourceRcData, std::string("100"))) << "a text name is not a number";
    EXPECT_FALSE(pe.find(kResourceBitmap, std::string("INIFILE"))) << "type must match";
    auto bitmap = pe.find(kResourceBitmap, std::string("main"));
    ASSERT_TRUE(bitmap);
    // Pixels come back with full alpha added, so 0x102030 becomes 0xFF102030, and the sixth value,
    // 3, is pixel (2,1) because each row holds three values.
    auto img = decodeDib(*bitmap);
    ASSERT_TRUE(img);
    EXPECT_EQ(img->width, 3u);
    EXPECT_EQ(img->pixel(0, 0), 0xFFFF00FFu);
    EXPECT_EQ(img->pixel(1, 0), 0xFF102030u);
    EXPECT_EQ(img->pixel(2, 1), 0xFF000003u);
}

TEST(PeResources, DamagedImagesFailCleanly) {
    TempDir dir;
    dir.write("a.txt", "abc");
    const std::string dll = linkWithMingw(dir, "A RCDATA \"" + dir.file("a.txt") + "\"\n");
    if (dll.empty())
        GTEST_SKIP() << "mingw binutils are not installed";
    PeResources pe;
    ASSERT_TRUE(pe.open(bytesOf(dll)));
    // Any truncation either fails or still answers within the bytes it has.
    for (std::size_t n = 0; n < dll.size(); n += 13) {
        const std::string cut = dll.substr(0, n);
        PeResources p;
        if (p.open(bytesOf(cut))) {
            for (const auto& e : p.entries()) {
                EXPECT_GE(e.data.data(), reinterpret_cast<const std::uint8_t*>(cut.data()));
                EXPECT_LE(e.data.data() + e.data.size(),
                          reinterpret_cast<const std::uint8_t*>(cut.data()) + cut.size());
            }
        }
    }
    // Every single byte of the headers and directory overwritten with 0xFF.
    for (std::size_t i = 0; i < std::min<std::size_t>(dll.size(), 2048); ++i) {
        std::string bad = dll;
        bad[i] = static_cast<char>(0xFF);
        PeResources p;
        if (p.open(bytesOf(bad)))
            (void)p.find(kResourceRcData, std::string("A"));
    }
    // The two-byte signature alone, and a block of zeros, are both too little to open.
    EXPECT_FALSE(PeResources().open(bytesOf(std::string("MZ"))));
    EXPECT_FALSE(PeResources().open(bytesOf(std::string(200, '\0'))));
}

TEST(PeResources, ResourceIdsFromText) {
    EXPECT_EQ(resourceIdFromText("100"), ResourceId(std::uint16_t{100}));
    EXPECT_EQ(resourceIdFromText("#101"), ResourceId(std::uint16_t{101}));
    EXPECT_EQ(resourceIdFromText("main"), ResourceId(std::string("main")));
    // 99999 does not fit in 16 bits, so it stays a name; a leading "#" marks a number explicitly.
    EXPECT_EQ(resourceIdFromText("99999"), ResourceId(std::string("99999")));
}
