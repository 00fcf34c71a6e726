/*
 * Implements the bounded ASF cursor and the two object readers built on it. A Cursor reads
 * little-endian integers, GUIDs and strings from a Source between pos_ and end_. Its ok_ flag is
 * sticky: after the first read that fails or would pass end_, every later read fails too and
 * yields zero or empty. Callers can therefore read a run of fields and test ok() once.
 */
#include "Asf.h"

#include "Text.h"

namespace orvel::taglib::asf {

Cursor::Cursor(const Source& source, uint64_t pos, uint64_t end)
    : source_(source), pos_(pos), end_(end) {}

bool Cursor::take(void* out, size_t length) {
    // Testing pos_ > end_ first keeps end_ - pos_ from wrapping round, and comparing length with
    // the bytes left means pos_ + length is never formed.
    if (!ok_ || pos_ > end_ || length > end_ - pos_ || !source_.readExact(pos_, out, length)) {
        ok_ = false;
        return false;
    }
    pos_ += length;
    return true;
}

uint8_t Cursor::u8() {
    uint8_t b = 0;
    return take(&b, 1) ? b : 0;
}

uint16_t Cursor::u16() {
    uint8_t b[2];
    return take(b, 2) ? bytes::le16(b) : 0;
}

uint32_t Cursor::u32() {
    uint8_t b[4];
    return take(b, 4) ? bytes::le32(b) : 0;
}

uint64_t Cursor::u64() {
    uint8_t b[8];
    return take(b, 8) ? bytes::le64(b) : 0;
}

Guid Cursor::guid() {
    Guid g{};
    take(g.data(), g.size());
    return g;
}

bool Cursor::skip(uint64_t length) {
    if (!ok_ || pos_ > end_ || length > end_ - pos_) {
        ok_ = false;
        return false;
    }
    pos_ += length;
    return true;
}

std::string Cursor::bytes(uint64_t length, uint64_t keep) {
    std::string out(size_t(std::min(length, keep)), '\0');
    if (!take(out.data(), out.size()) || !skip(length - out.size()))
        return {};
    return out;
}

std::string Cursor::utf16(uint64_t length, size_t maxUnits) {
    const std::string raw = bytes(length, uint64_t(maxUnits) * 2);
    return std::string(text::trim(text::utf16ToUtf8(raw, false)));
}

void readStreamProperties(Cursor c, uint16_t& channels, uint32_t& sampleRate,
                          uint32_t& bytesPerSecond) {
    // Skipping 56 body bytes lands 80 bytes into the object, past the record's two-byte format
    // tag, on its channel count.
    c.skip(56); // the WAVEFORMATEX record starts 78 bytes into the object
    const uint16_t ch = c.u16();
    const uint32_t rate = c.u32();
    const uint32_t bps = c.u32();
    if (c.ok())
        channels = ch, sampleRate = rate, bytesPerSecond = bps;
}

void readContentDescription(Cursor c, size_t maxUnits, std::string* const (&targets)[5]) {
    uint16_t lengths[5];
    for (auto& l : lengths)
        l = c.u16();
    for (int i = 0; i < 5 && c.ok(); ++i) {
        std::string value = c.utf16(lengths[i], maxUnits);
        // A null target still consumes its string, so the later strings stay aligned.
        if (targets[i] && c.ok())
            *targets[i] = std::move(value);
    }
}

} // namespace orvel::taglib::asf
