/*
 * Converts ID3v2 string bytes between the four frame encodings and UTF-8, splits
 * terminator-separated string lists, picks an encoding for writing and undoes unsynchronisation.
 * Reading runs splitTerminated and then decode, and decodeAll loops over both. Writing runs
 * chooseEncoding and then encode, and only encodings 0 and 1 are ever produced.
 */
#include "ID3v2Text.h"

#include "Text.h"

namespace orvel::taglib::id3 {

std::string_view splitTerminated(std::string_view data, int encoding, std::string_view& head) {
    const size_t width = terminatorWidth(encoding);
    // The scan steps by the terminator width, so in UTF-16 only a zero pair at an even offset ends
    // the string: bytes 41 00 00 00 42 give head 41 00 and rest 42, and the 00 00 straddling
    // offsets 1 and 2 does not count.
    for (size_t i = 0; i + width <= data.size(); i += width) {
        if (data[i] == 0 && (width == 1 || data[i + 1] == 0)) {
            head = data.substr(0, i);
            return data.substr(i + width);
        }
    }
    head = data;
    return {};
}

std::string decode(std::string_view bytes, int encoding, bool cut) {
    switch (encoding) {
    case 1:
        return text::utf16BomToUtf8(bytes, false);
    case 2:
        return text::utf16BomToUtf8(bytes, true);
    case 3: {
        bytes = text::untilNul(bytes);
        const std::string_view valid = text::validUtf8Prefix(bytes);
        // For UTF-8, any invalid byte makes the whole string ISO-8859-1, except that with `cut`
        // set and fewer than 4 bytes after the valid prefix only that prefix is kept.
        if (valid.size() == bytes.size() || (cut && bytes.size() - valid.size() < 4))
            return std::string(valid);
        return text::latin1ToUtf8(bytes);
    }
    default:
        return text::latin1ToUtf8(text::untilNul(bytes));
    }
}

std::vector<std::string> decodeAll(std::string_view data, int encoding) {
    std::vector<std::string> out;
    // A do-while, so empty data still yields one empty string, while a trailing terminator adds no
    // empty entry because the rest after it is empty.
    do {
        std::string_view head;
        data = splitTerminated(data, encoding, head);
        out.push_back(decode(head, encoding));
    } while (!data.empty());
    return out;
}

int chooseEncoding(const std::vector<std::string_view>& texts) {
    std::string scratch;
    for (const auto t : texts)
        if (!text::utf8ToLatin1(t, scratch))
            return 1;
    // Reached when every text converts to ISO-8859-1, including for an empty list.
    return 0;
}

std::string encode(std::string_view utf8, int encoding, bool terminated) {
    std::string out;
    if (encoding == 1) {
        // An empty string gets no byte-order mark, so an unterminated empty value in encoding 1 is
        // zero bytes.
        if (!utf8.empty())
            out = "\xFF\xFE" + text::utf8ToUtf16le(utf8);
        if (terminated)
            out.append(2, '\0');
    } else {
        text::utf8ToLatin1(utf8, out);
        if (terminated)
            out.push_back('\0');
    }
    return out;
}

std::string resynchronise(std::string_view data) {
    std::string out;
    out.reserve(data.size());
    for (size_t i = 0; i < data.size(); ++i) {
        out.push_back(data[i]);
        // Skipping the zero with ++i means FF 00 00 becomes FF 00, not FF.
        if (uint8_t(data[i]) == 0xFF && i + 1 < data.size() && data[i + 1] == 0)
            ++i;
    }
    return out;
}

} // namespace orvel::taglib::id3
