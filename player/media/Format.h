#pragma once
// Texts the player shows about a stream: its length, sample rate, bit rate and file size.
#include <cstdint>
#include <string>

namespace orvel::media {

// "%.2d:%.2d" of minutes and seconds, minutes not wrapped at 60 (3900 gives "65:00"); empty for
// a negative duration, which is how the tag reader says it cannot tell the length.
std::string LengthText(int seconds);

// The rate in kHz followed by " kHz": 44100 gives "44 kHz", 8000 gives "8 kHz".
std::string SampleRateText(int hertz);

// Kilobits per second from the file's size in bytes and the stream's length in milliseconds
// (rounded to whole milliseconds first); 0 when the length is not positive.
int BitRate(std::uint64_t fileBytes, double lengthMilliseconds);

// "1.5 KB", "1024 bytes", "3.25 GB": above 1073741824 bytes in GB, above 1048576 in MB, up to
// 1024 in bytes, otherwise in KB; at most two decimals, trailing zeros and a bare point dropped.
// Sizes are 64-bit, so files of 2 GB and more read right.
std::string FileSizeText(std::uint64_t bytes);

// Rounds to the nearest integer, halves to the even neighbour (205.5 -> 206, 204.5 -> 204).
long long RoundHalfEven(double value);

} // namespace orvel::media
