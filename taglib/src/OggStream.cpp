#include "OggStream.h"

#include "orvel/taglib/Source.h"
#include "Text.h"

#include <cstring>
#include <string>

namespace orvel::taglib::ogg {
namespace {

// Start and length of the body of the page at `page`; false when no page header is there.
bool pageBody(const Source& source, uint64_t page, uint64_t& body, uint64_t& length) {
    uint8_t header[27 + 255];
    if (!source.readExact(page, header, 27) || std::memcmp(header, "OggS", 4) != 0)
        return false;
    const size_t segments = header[26];
    if (!source.readExact(page + 27, header + 27, segments))
        return false;
    length = 0;
    for (size_t i = 0; i < segments; ++i)
        length += header[27 + i];
    body = page + 27 + segments;
    return true;
}

} // namespace

OggStream::OggStream(const Source& source, uint64_t firstPage, uint64_t at)
    : source_(source), pos_(at) {
    uint64_t page = firstPage;
    // The pages before `at` are few: it lies in the first kilobytes of the stream.
    for (int i = 0; i < 64 && page <= at; ++i) {
        uint64_t body, length;
        if (!pageBody(source, page, body, length))
            return;
        if (at >= body && at < body + length) {
            linear_ = false;
            left_ = body + length - at;
            return;
        }
        page = body + length;
    }
}

bool OggStream::nextPage() {
    // Pages without a body are passed over; every header moves forward by at least 27 bytes.
    while (left_ == 0) {
        uint64_t body, length;
        if (!pageBody(source_, pos_, body, length))
            return false;
        pos_ = body;
        left_ = length;
    }
    return true;
}

size_t OggStream::read(void* buffer, size_t length) {
    auto* out = static_cast<char*>(buffer);
    size_t done = 0;
    while (done < length) {
        if (!linear_ && left_ == 0 && !nextPage())
            break;
        const size_t want =
            linear_ ? length - done : size_t(std::min<uint64_t>(left_, length - done));
        const size_t got = source_.readAt(pos_, out + done, want);
        pos_ += got;
        done += got;
        if (!linear_)
            left_ -= got;
        if (got < want)
            break;
    }
    return done;
}

bool OggStream::skip(uint64_t length) {
    if (linear_) {
        if (length > source_.size() || pos_ > source_.size() - length)
            return false;
        pos_ += length;
        return true;
    }
    while (length > 0) {
        if (left_ == 0 && !nextPage())
            return false;
        const uint64_t step = std::min(left_, length);
        pos_ += step;
        left_ -= step;
        length -= step;
    }
    return pos_ <= source_.size();
}

void readComments(OggStream& stream, size_t fieldSize,
                  const std::function<void(std::string_view)>& entry) {
    std::string field;
    // The vendor string, then the comment count and that many comments.
    auto readEntry = [&]() {
        uint8_t len[4];
        if (stream.read(len, 4) != 4)
            return false;
        const uint32_t length = bytes::le32(len);
        field.resize(std::min<size_t>(length, fieldSize));
        if (stream.read(field.data(), field.size()) != field.size())
            return false;
        if (length > field.size() && !stream.skip(length - field.size()))
            return false;
        entry(field);
        return true;
    };
    if (!readEntry())
        return;
    uint8_t count[4];
    if (stream.read(count, 4) != 4)
        return;
    // Each entry takes at least its 4-byte length, so a count claiming more entries than the
    // data can hold ends where the data ends.
    for (uint32_t i = 0, n = bytes::le32(count); i < n; ++i)
        if (!readEntry())
            return;
}

uint32_t granuleAt(const Source& source, uint64_t offset) {
    uint8_t header[14];
    if (!source.readExact(offset, header, sizeof header) || std::memcmp(header, "OggS", 4) != 0)
        return 0;
    return bytes::le32(header + 6);
}

} // namespace orvel::taglib::ogg
