// The DIB decoder against pictures written by an independent encoder (ImageMagick) in every
// depth and header the skins we meet use, plus hand-made top-down and RLE4 pictures and broken
// inputs.
#include "orvel/platform/Dib.h"
#include "orvel/testing/Bmp.h"
#include "orvel/testing/Process.h"
#include "orvel/testing/TempDir.h"

#include <gtest/gtest.h>

using namespace orvel::platform;
using namespace orvel::testing;

namespace {

std::span<const std::uint8_t> bytesOf(const std::string& s) {
    return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// 7 x 5 pixels, odd width so rows need padding: 9 colours (fits a 4-bit palette) or 20 (needs 8).
const std::vector<std::uint32_t> kColours = {0xFF00FF, 0x000000, 0xFFFFFF, 0xFF0000, 0x00FF00,
                                             0x0000FF, 0x2C96ED, 0x404040, 0x6788C9, 0x101010,
                                             0x202020, 0x303030, 0x505050, 0x606060, 0x707070,
                                             0x808080, 0x909090, 0xA0A0A0, 0xB0B0B0, 0xC0C0C0};
std::vector<std::uint32_t> samplePixels(std::size_t colours = 9) {
    std::vector<std::uint32_t> px;
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 7; ++x)
            px.push_back(colours > 9 ? kColours[(y * 7 + x) % colours]
                                     : kColours[(x * 3 + y * 2 + (x == y ? 4 : 0)) % colours]);
    return px;
}

void expectSample(const std::optional<DibImage>& img, int tolerance, const std::string& what,
                  std::size_t colours = 9) {
    ASSERT_TRUE(img) << what;
    ASSERT_EQ(img->width, 7u) << what;
    ASSERT_EQ(img->height, 5u) << what;
    const auto px = samplePixels(colours);
    for (std::uint32_t y = 0; y < 5; ++y) {
        for (std::uint32_t x = 0; x < 7; ++x) {
            const std::uint32_t want = px[y * 7 + x], got = img->pixel(x, y);
            EXPECT_EQ(got >> 24, 0xFFu) << what;
            for (int shift : {0, 8, 16}) {
                const int a = (want >> shift) & 0xFF, b = (got >> shift) & 0xFF;
                EXPECT_LE(std::abs(a - b), tolerance) << what << " at " << x << "," << y << " want "
                                                      << std::hex << want << " got " << got;
            }
        }
    }
}

struct Variant {
    const char* name;
    std::vector<std::string> options; // ImageMagick options before the output name
    std::string output;
    int bits;        // expected bits per pixel in the written header
    int compression; // expected compression code
    int headerSize;
    int tolerance;
    std::size_t colours = 9;
    bool makeV4 = false; // ImageMagick 6 writes V5 headers only; cut its V5 down to a V4
};

// The same picture with a V4 header: the V5 header's last 16 bytes (intent and profile) removed.
std::string v5ToV4(const std::string& v5) {
    std::string v4 = v5.substr(0, 14 + 108) + v5.substr(14 + 124);
    v4[14] = 108;
    const auto u = [&](int at) { return static_cast<unsigned char>(v4[at]); };
    std::uint32_t off = u(10) | (u(11) << 8) | (u(12) << 16) | (u(13) << 24);
    off -= 16;
    for (int i = 0; i < 4; ++i)
        v4[10 + i] = static_cast<char>((off >> (8 * i)) & 0xFF);
    return v4;
}

} // namespace

TEST(Dib, DecodesEveryDepthAndHeaderImageMagickWrites) {
    if (!haveProgram("convert"))
        GTEST_SKIP() << "ImageMagick is not installed";
    TempDir dir;
    const std::string source = dir.write("source.bmp", bmpFile24(7, 5, samplePixels()));
    const std::string source20 = dir.write("source20.bmp", bmpFile24(7, 5, samplePixels(20)));
    const std::vector<Variant> variants = {
        {"24-bit info header", {}, "BMP3:", 24, 0, 40, 0},
        {"8-bit palette", {"-type", "Palette", "-compress", "None"}, "BMP3:", 8, 0, 40, 0, 20},
        {"8-bit RLE", {"-type", "Palette", "-compress", "RLE"}, "BMP3:", 8, 1, 40, 0, 20},
        {"4-bit palette", {"-type", "Palette"}, "BMP3:", 4, 0, 40, 0},
        {"16-bit RGB565 bitfields", {"-define", "bmp:subtype=RGB565"}, "BMP:", 16, 3, 124, 8},
        {"32-bit V4 header", {"-alpha", "on"}, "BMP:", 32, 3, 108, 0, 9, true},
        {"32-bit V5 header", {"-alpha", "on"}, "BMP:", 32, 3, 124, 0},
        {"24-bit V5 header", {}, "BMP:", 24, 0, 124, 0},
    };
    for (const Variant& v : variants) {
        std::vector<std::string> argv = {"convert", v.colours > 9 ? source20 : source};
        argv.insert(argv.end(), v.options.begin(), v.options.end());
        const std::string out = dir.file(std::string(v.name) + ".bmp");
        argv.push_back(v.output + out);
        ASSERT_EQ(run(argv).exitCode, 0) << v.name;
        const std::string file = v.makeV4 ? v5ToV4(readFile(out)) : readFile(out);
        ASSERT_GT(file.size(), 54u);
        const auto u = [&](int at) { return static_cast<unsigned char>(file[at]); };
        // Make sure the encoder wrote the kind of file this case is about.
        EXPECT_EQ(u(14) | (u(15) << 8), v.headerSize) << v.name;
        EXPECT_EQ(u(28), v.bits) << v.name;
        EXPECT_EQ(u(30), v.compression) << v.name;
        expectSample(decodeBmpFile(bytesOf(file)), v.tolerance, v.name, v.colours);
        // As a resource (no file header) the same picture decodes the same.
        const auto resource = bmpFileToResource(bytesOf(file));
        ASSERT_TRUE(resource) << v.name;
        expectSample(decodeDib(*resource), v.tolerance, std::string(v.name) + " as resource",
                     v.colours);
    }
}

TEST(Dib, OneBitAndTopDownAndRle4) {
    // 1-bit, 3x2, palette black/white, top-down rows.
    std::vector<std::uint8_t> b(40 + 8 + 8, 0);
    auto put32 = [&](std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            b[at + i] = (v >> (8 * i)) & 0xFF;
    };
    put32(0, 40);
    put32(4, 3);
    put32(8, static_cast<std::uint32_t>(-2));
    b[12] = 1;
    b[14] = 1;
    put32(40, 0x000000);
    put32(44, 0xFFFFFF);
    b[48] = 0b10100000; // top row: white black white
    b[52] = 0b01000000; // bottom row: black white black
    auto img = decodeDib(b);
    ASSERT_TRUE(img);
    EXPECT_EQ(img->pixel(0, 0), 0xFFFFFFFFu);
    EXPECT_EQ(img->pixel(1, 0), 0xFF000000u);
    EXPECT_EQ(img->pixel(1, 1), 0xFFFFFFFFu);

    // RLE4, 4x2, two colours: bottom row "run of 4 alternating 1,2", top row absolute 2,2,1.
    std::vector<std::uint8_t> r(40 + 64, 0);
    r.swap(b);
    b.assign(40 + 16 * 4, 0);
    put32(0, 40);
    put32(4, 4);
    put32(8, 2);
    b[12] = 1;
    b[14] = 4;
    put32(16, 2); // BI_RLE4
    put32(40 + 4, 0xFF0000);
    put32(40 + 8, 0x00FF00);
    const std::vector<std::uint8_t> data = {4, 0x12, 0, 0, 0, 3, 0x22, 0x10, 0, 1};
    b.insert(b.end(), data.begin(), data.end());
    img = decodeDib(b);
    ASSERT_TRUE(img);
    EXPECT_EQ(img->pixel(0, 1), 0xFFFF0000u);
    EXPECT_EQ(img->pixel(1, 1), 0xFF00FF00u);
    EXPECT_EQ(img->pixel(3, 1), 0xFF00FF00u);
    EXPECT_EQ(img->pixel(0, 0), 0xFF00FF00u);
    EXPECT_EQ(img->pixel(2, 0), 0xFFFF0000u);
    EXPECT_EQ(img->pixel(3, 0), 0xFF000000u); // never written: palette entry 0
}

TEST(Dib, RefusesBrokenAndOversizedPictures) {
    const std::string good = bmpFile24(7, 5, samplePixels());
    ASSERT_TRUE(decodeBmpFile(bytesOf(good)));
    // Every truncation fails cleanly (no picture larger than its bytes).
    for (std::size_t n = 0; n < good.size(); n += 7)
        EXPECT_FALSE(decodeBmpFile(bytesOf(good.substr(0, n)))) << n;
    auto patched = [&](std::size_t at, std::uint32_t v) {
        std::string s = good;
        for (int i = 0; i < 4; ++i)
            s[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
        return s;
    };
    EXPECT_FALSE(decodeBmpFile(bytesOf(patched(18, 16385)))) << "wider than 16384";
    EXPECT_FALSE(decodeBmpFile(bytesOf(patched(22, 0)))) << "no rows";
    EXPECT_FALSE(decodeBmpFile(bytesOf(patched(18, 0x80000000u)))) << "negative width";
    EXPECT_FALSE(decodeBmpFile(bytesOf(patched(14, 7)))) << "unknown header";
    EXPECT_FALSE(decodeBmpFile(bytesOf(patched(28, 7)))) << "odd depth";
    EXPECT_FALSE(decodeBmpFile(bytesOf(patched(30, 9)))) << "unknown compression";
    EXPECT_FALSE(decodeBmpFile(bytesOf(patched(22, 3000)))) << "more rows than bytes";
}
