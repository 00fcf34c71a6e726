#pragma once
// Small picture fixtures: 24-bit BMP files written from pixels, and the Python that can import
// pefile (Debian's python3-pefile lives beside /usr/bin/python3, which may not be first on PATH).
#include <cstdint>
#include <string>
#include <vector>

namespace orvel::testing {

// A 24-bit bottom-up BMP file of `width` x `height` pixels given row by row from the top as
// 0xRRGGBB values.
std::string bmpFile24(int width, int height, const std::vector<std::uint32_t>& pixels);

// The Python interpreter that has Debian's python3 modules ("/usr/bin/python3" when present).
std::string systemPython();

} // namespace orvel::testing
