#pragma once
// Encoded strings inside ID3v2 frames: encoding 0 ISO-8859-1, 1 UTF-16 with a byte-order mark,
// 2 UTF-16BE, 3 UTF-8.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace orvel::taglib::id3 {

// Width of the zero terminator of a string in `encoding`.
inline size_t terminatorWidth(int encoding) {
    return encoding == 1 || encoding == 2 ? 2 : 1;
}

// Splits off the string that starts `data` in `encoding`: `head` gets its bytes without the
// terminator and the returned value is the rest after it. Without a terminator `head` takes
// everything and the rest is empty.
std::string_view splitTerminated(std::string_view data, int encoding, std::string_view& head);

// UTF-8 of one string's bytes. `cut` tells that the bytes were cut short, so that a UTF-8
// sequence broken at the end is dropped rather than taken for ISO-8859-1.
std::string decode(std::string_view bytes, int encoding, bool cut = false);

// Every string of `data` (strings separated by terminators), decoded.
std::vector<std::string> decodeAll(std::string_view data, int encoding);

// The encoding the writer uses for `texts`: 0 when ISO-8859-1 holds all of them, else 1.
int chooseEncoding(const std::vector<std::string_view>& texts);

// Bytes of UTF-8 `text` in encoding 0 or 1 (with its byte-order mark), with a terminator when
// `terminated`.
std::string encode(std::string_view text, int encoding, bool terminated);

// Undoes unsynchronisation: every 0xFF 0x00 pair becomes 0xFF.
std::string resynchronise(std::string_view data);

} // namespace orvel::taglib::id3
