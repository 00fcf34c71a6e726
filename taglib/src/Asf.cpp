#include "Asf.h"

#include "Text.h"

namespace orvel::taglib::asf {

Cursor::Cursor(const Source& source, uint64_t pos, uint64_t end)
    : source_(source), pos_(pos), end_(end) {}

bool Cursor::take(void* out, size_t length) {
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

} // namespace orvel::taglib::asf
