#pragma once
// Decoding device-independent bitmaps: the bytes of a bitmap resource (header, colour masks,
// palette, pixels) and BMP files (the same behind a 14-byte file header). 1, 4, 8, 16, 24 and
// 32 bits per pixel; BI_RGB, BI_RLE8, BI_RLE4 and BI_BITFIELDS; bottom-up and top-down rows; the
// core (OS/2), info, V4 and V5 headers. Input is never trusted: sizes, offsets and run lengths are
// checked, and pictures above kDibMaxSide on a side are refused.
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace orvel::platform {

inline constexpr std::uint32_t kDibMaxSide = 16384;

struct DibImage {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    // Row by row from the top, 0xFFRRGGBB (the alpha byte of 32-bit pictures is not used:
    // skin pictures mark transparency with a key colour).
    std::vector<std::uint32_t> pixels;

    std::uint32_t pixel(std::uint32_t x, std::uint32_t y) const { return pixels[y * width + x]; }
};

// A packed DIB (a bitmap resource): the header is followed by masks, palette and pixels.
std::optional<DibImage> decodeDib(std::span<const std::uint8_t> bytes);

// A BMP file: "BM", the file header, then a DIB whose pixels start at the header's offset.
std::optional<DibImage> decodeBmpFile(std::span<const std::uint8_t> bytes);

// A BMP file's bytes without its 14-byte file header, ready to be stored as a bitmap resource,
// with the pixels moved right behind the palette when the file put a gap before them. Nullopt
// when the file does not decode.
std::optional<std::vector<std::uint8_t>> bmpFileToResource(std::span<const std::uint8_t> bytes);

// A packed 24-bit bottom-up DIB of `image`, as a bitmap resource holds it.
std::vector<std::uint8_t> encodeDib24(const DibImage& image);

} // namespace orvel::platform
