// orvel-skinpack's modules are read back by our reader and by an independent one (pefile).
#include "orvel/platform/Dib.h"
#include "orvel/testing/Bmp.h"
#include "orvel/testing/Process.h"
#include "orvel/testing/TempDir.h"
#include "PeResourceWriter.h"

#include <cstdlib>
#include <gtest/gtest.h>

using namespace orvel::platform;
using namespace orvel::testing;

namespace {

// Views the string's bytes as unsigned bytes without copying. The span is valid only as long as
// the string lives.
std::span<const std::uint8_t> bytesOf(const std::string& s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}
std::string textOf(std::span<const std::uint8_t> b) {
    return {b.begin(), b.end()};
}

// An ORVEL_SKINPACK environment variable, if set, chooses the tool. Otherwise the built tool under
// the ORVEL_DIST directory is used.
std::string skinpack() {
    const char* p = std::getenv("ORVEL_SKINPACK");
    return p ? p : std::string(ORVEL_DIST) + "/tools/orvel-skinpack";
}

} // namespace

TEST(SkinPack, BuildsAModuleFromAFolder) {
    TempDir dir;
    // The folder holds a named text, a numbered text ("100"), a 4x2 bitmap and a README that
    // addFile passes over.
    dir.write("src/INIFILE.txt", "Version=2\nplayleft=75\n");
    dir.write("src/100.txt", "[Text]\nNormal=#6aceff\n");
    dir.write("src/play.bmp", bmpFile24(4, 2, {0xFF00FF, 1, 2, 3, 4, 5, 6, 0xABCDEF}));
    dir.write("src/README.md", "not a resource");
    // The PNG is made only when ImageMagick's convert exists, and the PNG checks below are skipped
    // under the same condition.
    if (haveProgram("convert")) {
        ASSERT_EQ(run({"convert", "-size", "5x3", "xc:#2C96ED", dir.file("src/Logo.png")}).exitCode,
                  0);
    }
    // "over" comes after "src" on the command line, so its 1x1 play.bmp must replace the 4x2 one.
    dir.write("over/play.bmp", bmpFile24(1, 1, {0x123456}));
    const auto result = run({skinpack(), dir.file("out.skn"), dir.file("src"), dir.file("over")});
    ASSERT_EQ(result.exitCode, 0) << result.output;
    const std::string image = readFile(dir.file("out.skn"));
    PeResources pe;
    ASSERT_TRUE(pe.open(bytesOf(image)));
    // The file was INIFILE.txt and the lookup is in lower case, so the test expects the lookup to
    // find the name whatever its case.
    EXPECT_EQ(textOf(*pe.find(kResourceRcData, std::string("inifile"))),
              "Version=2\nplayleft=75\n");
    EXPECT_EQ(textOf(*pe.find(kResourceRcData, std::uint16_t{100})), "[Text]\nNormal=#6aceff\n");
    // The 24-bit colour 0x123456 is expected to read back with an opaque alpha byte, 0xFF123456.
    auto play = decodeDib(*pe.find(kResourceBitmap, std::string("PLAY")));
    ASSERT_TRUE(play);
    EXPECT_EQ(play->width, 1u) << "the later folder's picture replaces the earlier one";
    EXPECT_EQ(play->pixel(0, 0), 0xFF123456u);
    // (4, 2) is the last pixel of the 5x3 picture, filled with #2C96ED.
    if (haveProgram("convert")) {
        auto logo = decodeDib(*pe.find(kResourceBitmap, std::string("logo")));
        ASSERT_TRUE(logo);
        EXPECT_EQ(logo->width, 5u);
        EXPECT_EQ(logo->pixel(4, 2), 0xFF2C96EDu);
    }
    // README.md has an extension addFile does not handle, so no resource of that name is expected.
    EXPECT_FALSE(pe.find(kResourceRcData, std::string("README")));

    // Bad input is reported, and no half-written module is left behind.
    dir.write("bad/broken.bmp", "BM not really");
    EXPECT_NE(run({skinpack(), dir.file("bad.skn"), dir.file("bad")}).exitCode, 0);
    EXPECT_FALSE(std::filesystem::exists(dir.file("bad.skn")));
    // A folder that does not exist fails through directory_iterator's error code.
    EXPECT_NE(run({skinpack(), dir.file("x.skn"), dir.file("missing")}).exitCode, 0);
}

// Calls the writer directly, with no tool run, and has an outside parser list every resource.
TEST(SkinPack, PefileReadsOurModules) {
    const std::string python = systemPython();
    if (run({python, "-c", "import pefile"}).exitCode != 0)
        GTEST_SKIP() << "python3-pefile is not installed";
    TempDir dir;
    std::vector<orvel::skinpack::Resource> res;
    // Mixed types, named and numbered entries, and a name in mixed case.
    res.push_back({kResourceRcData, std::string("IniFile"), {'a', '=', '1'}});
    res.push_back({kResourceRcData, std::uint16_t{101}, {'x'}});
    res.push_back({kResourceBitmap, std::string("main"), {1, 2, 3, 4, 5}});
    // 5000 equal bytes make the long run that pefile remarks on and that the script filters out.
    res.push_back({kResourceBitmap, std::string("ZZ"), std::vector<std::uint8_t>(5000, 7)});
    res.push_back({kResourceBitmap, std::uint16_t{7}, {9}});
    const auto image = orvel::skinpack::writeResourceModule(res);
    const std::string path = dir.write("m.skn", std::string(image.begin(), image.end()));
    // The script walks the type, name and language levels and prints, for each resource, its type
    // id, its name or id, its size and its first three bytes in hex.
    const char* script = R"(
import sys, pefile
pe = pefile.PE(sys.argv[1])
assert pe.FILE_HEADER.Machine == 0x8664
# A resource-only library has no entry point; pefile remarks on that (as it does for the
# libraries mingw links) and on long runs of equal bytes. Anything else is a fault.
warnings = [w for w in pe.get_warnings()
            if 'AddressOfEntryPoint' not in w and 'makes up' not in w]
assert not warnings, warnings
data = pe.get_memory_mapped_image()
for t in pe.DIRECTORY_ENTRY_RESOURCE.entries:
    for n in t.directory.entries:
        name = str(n.name) if n.name is not None else str(n.id)
        for l in n.directory.entries:
            d = l.data.struct
            blob = pe.get_data(d.OffsetToData, d.Size)
            print(t.id, name, d.Size, blob[:3].hex())
)";
    // The output shows type 2 (bitmap) before type 10 (data) although a data resource was pushed
    // first, and the bytes 'a', '=', '1' show as 613d31.
    const auto out = run({python, "-c", script, path});
    ASSERT_EQ(out.exitCode, 0) << out.output;
    // Named entries come first and names are stored in upper case, as resource compilers do.
    EXPECT_EQ(out.output, "2 MAIN 5 010203\n2 ZZ 5000 070707\n2 7 1 09\n10 INIFILE 3 613d31\n"
                          "10 101 1 78\n");
}
