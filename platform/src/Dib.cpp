/*
 * Decodes DIB bytes into 0xFFRRGGBB pixels, top row first. readHeader checks one header and
 * gathers what decoding needs: size, bit depth, compression, colour masks, a palette expanded to
 * every index, and where the pixels start in a packed DIB; decodeAt then hands the pixel bytes to
 * the RLE or the uncompressed decoder. decodeDib reads a packed resource directly, while
 * decodeBmpFile skips the 14-byte file header and uses its pixel offset when that offset is
 * plausible. bmpFileToResource turns a file into packed form, and encodeDib24 writes an info
 * header followed by bottom-up 24-bit rows.
 */
#include "orvel/platform/Dib.h"

#include <algorithm>
#include <array>

namespace orvel::platform {

namespace {

using Bytes = std::span<const std::uint8_t>;

// Little-endian reads with no bounds check: each caller has already made sure the bytes at `at`
// exist.
std::uint32_t rd16(Bytes b, std::size_t at) {
    return b[at] | (b[at + 1] << 8);
}
std::uint32_t rd32(Bytes b, std::size_t at) {
    return static_cast<std::uint32_t>(b[at]) | (static_cast<std::uint32_t>(b[at + 1]) << 8) |
           (static_cast<std::uint32_t>(b[at + 2]) << 16) |
           (static_cast<std::uint32_t>(b[at + 3]) << 24);
}

// The values of the info header's compression field.
enum : std::uint32_t { kRgb = 0, kRle8 = 1, kRle4 = 2, kBitfields = 3, kAlphaBitfields = 6 };

struct Header {
    std::uint32_t headerSize = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    bool topDown = false;
    std::uint32_t bits = 0;
    std::uint32_t compression = kRgb;
    std::uint32_t paletteCount = 0; // entries stored in the file
    // 3 for core headers, whose palette holds RGB triples; 4 for the others.
    std::uint32_t paletteEntrySize = 4;
    std::array<std::uint32_t, 3> masks{};
    std::size_t pixelOffset = 0; // in a packed DIB: header + masks + palette
    std::vector<std::uint32_t> palette;
};

std::optional<Header> readHeader(Bytes b) {
    if (b.size() < 4)
        return std::nullopt;
    Header h;
    h.headerSize = rd32(b, 0);
    // A 12-byte core header has unsigned 16-bit width, height and bit count, is always bottom-up
    // and has no compression or palette count.
    if (h.headerSize == 12) {
        if (b.size() < 12)
            return std::nullopt;
        h.width = rd16(b, 4);
        h.height = rd16(b, 6);
        h.bits = rd16(b, 10);
        h.paletteEntrySize = 3;
    } else if (h.headerSize >= 40 && h.headerSize <= 4096) {
        if (b.size() < h.headerSize)
            return std::nullopt;
        const auto width = static_cast<std::int32_t>(rd32(b, 4));
        const auto height = static_cast<std::int32_t>(rd32(b, 8));
        // A negative height means top-down rows; INT32_MIN is refused because it has no positive
        // counterpart to take.
        if (width <= 0 || height == 0 || height == INT32_MIN)
            return std::nullopt;
        h.width = static_cast<std::uint32_t>(width);
        h.topDown = height < 0;
        h.height = static_cast<std::uint32_t>(height < 0 ? -height : height);
        h.bits = rd16(b, 14);
        h.compression = rd32(b, 16);
        h.paletteCount = rd32(b, 32);
    } else {
        return std::nullopt;
    }
    // Both sides must lie in 1..kDibMaxSide, so width times height stays at most 2^28.
    if (h.width == 0 || h.height == 0 || h.width > kDibMaxSide || h.height > kDibMaxSide)
        return std::nullopt;
    switch (h.bits) {
    case 1:
    case 4:
    case 8:
    case 16:
    case 24:
    case 32:
        break;
    default:
        return std::nullopt;
    }
    // `at` moves past the optional masks and the palette and ends as the packed pixel offset.
    std::size_t at = h.headerSize;
    switch (h.compression) {
    case kRgb:
        break;
    case kRle8:
        // Run-length pictures are accepted only bottom-up and with their own depth.
        if (h.bits != 8 || h.topDown)
            return std::nullopt;
        break;
    case kRle4:
        if (h.bits != 4 || h.topDown)
            return std::nullopt;
        break;
    case kBitfields:
    case kAlphaBitfields: {
        if (h.bits != 16 && h.bits != 32)
            return std::nullopt;
        // The info header keeps its masks behind it; V4 and V5 headers hold them inside.
        const std::size_t masksAt = h.headerSize == 40 ? at : 40;
        // e.g. a 40-byte header with BI_BITFIELDS reads masks from bytes 40..51 and moves `at` to
        // 52; with code 6 a fourth mask is skipped as well, giving 56.
        if (b.size() < masksAt + 12)
            return std::nullopt;
        for (int i = 0; i < 3; ++i)
            h.masks[i] = rd32(b, masksAt + 4 * i);
        if (h.headerSize == 40)
            at += h.compression == kAlphaBitfields ? 16 : 12;
        break;
    }
    default:
        return std::nullopt;
    }
    // A paletted picture with a count of 0 gets the full 2^bits entries; deeper pictures may still
    // store up to 256 entries, which are skipped but must fit in the bytes.
    if (h.bits <= 8) {
        const std::uint32_t full = 1u << h.bits;
        if (h.paletteCount == 0)
            h.paletteCount = full;
        if (h.paletteCount > 256)
            return std::nullopt;
    } else if (h.paletteCount > 256) {
        return std::nullopt;
    }
    const std::size_t paletteBytes = std::size_t{h.paletteCount} * h.paletteEntrySize;
    // The first test keeps the subtraction from wrapping when the masks have moved `at` past the
    // end.
    if (b.size() < at || b.size() - at < paletteBytes)
        return std::nullopt;
    if (h.bits <= 8) {
        // The palette always has 2^bits entries, opaque black by default, so any index in the
        // pixel data is in range even when the file stores fewer colours; e.g. 8 bits with 16
        // stored entries leaves indices 16..255 black.
        h.palette.assign(std::size_t{1} << h.bits, 0xFF000000u);
        const std::uint32_t used = std::min<std::uint32_t>(h.paletteCount, 1u << h.bits);
        for (std::uint32_t i = 0; i < used; ++i) {
            const std::size_t p = at + std::size_t{i} * h.paletteEntrySize;
            // Entries are stored blue, green, red, followed by an unused byte in 4-byte entries.
            h.palette[i] = 0xFF000000u | (b[p + 2] << 16) | (b[p + 1] << 8) | b[p];
        }
    }
    h.pixelOffset = at + paletteBytes;
    return h;
}

// A colour component from a mask, scaled to eight bits.
std::uint32_t component(std::uint32_t value, std::uint32_t mask) {
    // A zero mask gives 0, which also keeps the search for its lowest set bit from running
    // forever.
    if (mask == 0)
        return 0;
    int shift = 0;
    while (!((mask >> shift) & 1))
        ++shift;
    const std::uint32_t top = mask >> shift;
    const std::uint64_t v = (value & mask) >> shift;
    // e.g. mask 0x7C00 gives shift 10 and top 31, so a field value of 16 becomes 16 * 255 / 31 =
    // 131.
    return static_cast<std::uint32_t>(v * 255 / top);
}

// Rows are padded to whole 32-bit words: width 3 at 24 bits is 72 bits, rounded up to 96, so 12
// bytes.
std::size_t rowStride(const Header& h) {
    return ((std::size_t{h.width} * h.bits + 31) / 32) * 4;
}

std::optional<DibImage> decodeUncompressed(const Header& h, Bytes px) {
    const std::size_t stride = rowStride(h);
    // Dividing the size by the stride, rather than multiplying stride by height, cannot overflow;
    // the stride is never 0 because width and bits are at least 1.
    if (px.size() / stride < h.height)
        return std::nullopt; // the picture is larger than its bytes
    DibImage img;
    img.width = h.width;
    img.height = h.height;
    img.pixels.resize(std::size_t{h.width} * h.height);
    std::array<std::uint32_t, 3> masks = h.masks;
    // Without BITFIELDS, 16-bit pixels are 5-5-5 and 32-bit pixels 8-8-8 with the top byte unused.
    if (h.compression == kRgb && h.bits == 16)
        masks = {0x7C00, 0x03E0, 0x001F};
    if (h.compression == kRgb && h.bits == 32)
        masks = {0xFF0000, 0x00FF00, 0x0000FF};
    for (std::uint32_t row = 0; row < h.height; ++row) {
        // Stored row 0 is the bottom row unless the header marked the picture top-down.
        const std::uint32_t y = h.topDown ? row : h.height - 1 - row;
        const std::uint8_t* src = px.data() + row * stride;
        std::uint32_t* dst = img.pixels.data() + std::size_t{y} * h.width;
        for (std::uint32_t x = 0; x < h.width; ++x) {
            std::uint32_t c = 0;
            switch (h.bits) {
            case 1:
                // The leftmost pixel sits in the most significant bits of its byte.
                c = h.palette[(src[x >> 3] >> (7 - (x & 7))) & 1];
                break;
            case 4:
                c = h.palette[(src[x >> 1] >> ((x & 1) ? 0 : 4)) & 15];
                break;
            case 8:
                c = h.palette[src[x]];
                break;
            case 24:
                c = 0xFF000000u | (src[3 * x + 2] << 16) | (src[3 * x + 1] << 8) | src[3 * x];
                break;
            case 16:
            case 32: {
                const std::uint32_t v = h.bits == 16 ? (src[2 * x] | (src[2 * x + 1] << 8))
                                                     : rd32(Bytes(src + 4 * x, 4), 0);
                c = 0xFF000000u | (component(v, masks[0]) << 16) | (component(v, masks[1]) << 8) |
                    component(v, masks[2]);
                break;
            }
            }
            dst[x] = c;
        }
    }
    return img;
}

std::optional<DibImage> decodeRle(const Header& h, Bytes px) {
    // A run-length picture may describe more pixels than it stores; allow what its bytes could
    // reach with the longest runs and no more.
    const std::uint64_t pixels = std::uint64_t{h.width} * h.height;
    // e.g. a 64-byte stream allows at most 64 * 128 + 4096 = 12288 pixels, so a 128 x 128 picture
    // (16384) is refused.
    if (pixels > std::uint64_t{px.size()} * 128 + 4096)
        return std::nullopt;
    DibImage img;
    img.width = h.width;
    img.height = h.height;
    // Pixels no code reaches keep palette entry 0, which exists because the palette has at least
    // two entries.
    img.pixels.assign(pixels, h.palette[0]);
    const bool four = h.compression == kRle4;
    std::uint32_t x = 0, row = 0; // row counts from the bottom
    // Pixels outside the picture are dropped but still advance x, so a run past a row's end never
    // spills into the next row.
    auto put = [&](std::uint32_t index) {
        if (x < h.width && row < h.height)
            img.pixels[std::size_t{h.height - 1 - row} * h.width + x] = h.palette[index];
        ++x;
    };
    std::size_t i = 0;
    // Codes come in byte pairs: a non-zero first byte is a run of that many pixels of the second
    // byte, and a zero first byte is an escape chosen by the second.
    while (i + 1 < px.size() && row < h.height) {
        const std::uint8_t count = px[i], value = px[i + 1];
        i += 2;
        if (count > 0) {
            for (std::uint32_t k = 0; k < count; ++k)
                put(four ? ((k & 1) ? (value & 15) : (value >> 4)) : value);
            continue;
        }
        if (value == 0) { // end of line
            x = 0;
            ++row;
        } else if (value == 1) { // end of picture
            break;
        } else if (value == 2) { // move right and up
            // A delta missing its two offset bytes ends decoding; the pixels decoded so far are
            // kept.
            if (i + 1 >= px.size())
                break;
            x += px[i];
            row += px[i + 1];
            i += 2;
        } else { // a literal run of `value` pixels, padded to a 16-bit boundary
            const std::size_t bytes = four ? (value + 1u) / 2 : value;
            // A literal run cut short by the end of the data stops decoding instead of reading
            // past it.
            if (px.size() - i < bytes)
                break;
            for (std::uint32_t k = 0; k < value; ++k)
                put(four ? ((k & 1) ? (px[i + k / 2] & 15) : (px[i + k / 2] >> 4)) : px[i + k]);
            // The run is padded to an even byte count: 5 RLE4 pixels take 3 bytes and consume 4.
            i += (bytes + 1) & ~std::size_t{1};
        }
    }
    return img;
}

std::optional<DibImage> decodeAt(const Header& h, Bytes px) {
    if (h.compression == kRle8 || h.compression == kRle4)
        return decodeRle(h, px);
    return decodeUncompressed(h, px);
}

// The file header's pixel offset when it is usable, otherwise the packed position.
std::size_t filePixelOffset(Bytes file, const Header& h) {
    // The declared offset is used only when it lies at or after the end of header and palette and
    // inside the file; e.g. a 40-byte header with 256 entries gives packed = 14 + 40 + 1024 =
    // 1078.
    const std::size_t packed = 14 + h.pixelOffset;
    const std::uint32_t declared = rd32(file, 10);
    if (declared >= packed && declared < file.size())
        return declared;
    return packed;
}

} // namespace

std::optional<DibImage> decodeDib(std::span<const std::uint8_t> bytes) {
    const auto h = readHeader(bytes);
    if (!h || h->pixelOffset > bytes.size())
        return std::nullopt;
    return decodeAt(*h, bytes.subspan(h->pixelOffset));
}

std::optional<DibImage> decodeBmpFile(std::span<const std::uint8_t> bytes) {
    // At least the file header and a core header must be present.
    if (bytes.size() < 14 + 12 || bytes[0] != 'B' || bytes[1] != 'M')
        return std::nullopt;
    const auto h = readHeader(bytes.subspan(14));
    if (!h || 14 + h->pixelOffset > bytes.size())
        return std::nullopt;
    return decodeAt(*h, bytes.subspan(filePixelOffset(bytes, *h)));
}

std::optional<std::vector<std::uint8_t>> bmpFileToResource(std::span<const std::uint8_t> bytes) {
    // Decoding first proves the header and pixels are consistent, so the second readHeader
    // succeeds and the slices below stay inside the bytes.
    if (!decodeBmpFile(bytes))
        return std::nullopt;
    const auto h = readHeader(bytes.subspan(14));
    std::vector<std::uint8_t> out(bytes.begin() + 14, bytes.begin() + 14 + h->pixelOffset);
    const auto px = bytes.subspan(filePixelOffset(bytes, *h));
    std::size_t length = px.size();
    // Uncompressed pixels are cut to exactly height rows of the padded stride; run-length data is
    // copied to the file's end, since the header does not give its length.
    if (h->compression == kRgb || h->compression == kBitfields || h->compression == kAlphaBitfields)
        length = std::min(length, rowStride(*h) * h->height);
    out.insert(out.end(), px.begin(), px.begin() + length);
    // A V5 header may point at a colour profile behind the pixels, which is not carried over.
    if (h->headerSize >= 124)
        std::fill(out.begin() + 112, out.begin() + 120, 0);
    return out;
}

std::vector<std::uint8_t> encodeDib24(const DibImage& image) {
    const std::size_t stride = ((std::size_t{image.width} * 24 + 31) / 32) * 4;
    // A 40-byte info header followed directly by the rows: 24-bit pictures need no masks and no
    // palette, and compression stays 0.
    std::vector<std::uint8_t> out(40 + stride * image.height, 0);
    auto put32 = [&](std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            out[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
    };
    put32(0, 40);
    put32(4, image.width);
    put32(8, image.height);
    // Offset 12 is the plane count, which must be 1; offset 14 is the bit count.
    out[12] = 1;
    out[14] = 24;
    // The image size, then 2835 pixels per metre (about 72 per inch) horizontally and vertically.
    put32(20, static_cast<std::uint32_t>(stride * image.height));
    put32(24, 2835);
    put32(28, 2835);
    for (std::uint32_t y = 0; y < image.height; ++y) {
        // The positive height marks the rows bottom-up, so the top row y = 0 goes last in the
        // buffer.
        std::uint8_t* row = out.data() + 40 + std::size_t{image.height - 1 - y} * stride;
        for (std::uint32_t x = 0; x < image.width; ++x) {
            const std::uint32_t c = image.pixel(x, y);
            // Bytes are stored blue, green, red; the alpha byte is dropped and the row padding
            // stays zero from the initial fill.
            row[3 * x] = c & 0xFF;
            row[3 * x + 1] = (c >> 8) & 0xFF;
            row[3 * x + 2] = (c >> 16) & 0xFF;
        }
    }
    return out;
}

} // namespace orvel::platform
