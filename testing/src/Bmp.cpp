/*
 * Builds 24-bit BMP files in memory from top-down 0xRRGGBB pixels, and picks a Python interpreter
 * path.
 */
#include "orvel/testing/Bmp.h"

#include <filesystem>

namespace orvel::testing {

std::string bmpFile24(int width, int height, const std::vector<std::uint32_t>& pixels) {
    // Rows are padded to a multiple of 4 bytes: width 5 gives 15 bytes, rounded to 16, and the
    // padding stays zero from the initial fill.
    const std::size_t stride = (static_cast<std::size_t>(width) * 3 + 3) & ~std::size_t{3};
    const std::size_t size = 54 + stride * static_cast<std::size_t>(height);
    std::string out(size, '\0');
    // Writes the low `bytes` bytes of v little-endian; a 3-byte pixel 0xRRGGBB therefore lands as
    // blue, green, red, which is the BMP byte order.
    auto put = [&](std::size_t at, std::uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i)
            out[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
    };
    out[0] = 'B';
    out[1] = 'M';
    put(2, static_cast<std::uint32_t>(size), 4);
    put(10, 54, 4);
    put(14, 40, 4);
    put(18, static_cast<std::uint32_t>(width), 4);
    put(22, static_cast<std::uint32_t>(height), 4);
    put(26, 1, 2);
    put(28, 24, 2);
    put(34, static_cast<std::uint32_t>(stride * height), 4);
    for (int y = 0; y < height; ++y) {
        // A positive height means bottom-up storage, so the top row y = 0 goes to the last row in
        // the file; pixels needs width × height entries.
        const std::size_t row = 54 + static_cast<std::size_t>(height - 1 - y) * stride;
        for (int x = 0; x < width; ++x)
            put(row + 3 * static_cast<std::size_t>(x),
                pixels[static_cast<std::size_t>(y) * width + x], 3);
    }
    return out;
}

std::string systemPython() {
    return std::filesystem::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3";
}

} // namespace orvel::testing
