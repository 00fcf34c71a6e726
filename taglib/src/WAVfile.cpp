#include "orvel/taglib/WAVfile.h"

#include "orvel/taglib/Source.h"
#include "ReadCall.h"
#include "Text.h"

#include <cstring>

namespace orvel::taglib {
namespace {

// Walks the chunk list after "WAVE" for the "data" chunk: its size and where its body starts.
// The walk ends at a chunk running past the file, and after a bounded number of chunks.
bool findData(const Source& source, uint32_t& size, uint64_t& body) {
    uint64_t pos = 12;
    for (int i = 0; i < 4096 && pos + 8 <= source.size(); ++i) {
        uint8_t chunk[8];
        if (!source.readExact(pos, chunk, sizeof chunk))
            return false;
        const uint32_t length = bytes::le32(chunk + 4);
        if (std::memcmp(chunk, "data", 4) == 0) {
            size = length;
            body = pos + 8;
            return true;
        }
        pos += 8 + uint64_t(length) + (length & 1); // chunks are padded to even sizes
    }
    return false;
}

} // namespace

TWAVfile::TWAVfile() {
    ResetData();
}

void TWAVfile::ResetData() {
    valid_ = false;
    fmtSize_ = 0;
    formatTag_ = 0;
    channels_ = 0;
    sampleRate_ = 0;
    bytesPerSecond_ = 0;
    blockAlign_ = 0;
    bitsPerSample_ = 0;
    sampleFrames_ = 0;
    headerSize_ = 0;
    fileSize_ = 0;
    fileName_.clear();
}

bool TWAVfile::ReadFromFile(const std::string& fileName) {
    return detail::readFile(*this, fileName, [&](const Source& s) {
        const bool ok = readImpl(s);
        fileName_ = fileName;
        return ok;
    });
}

bool TWAVfile::ReadFromSource(const Source& source) {
    return detail::readSource(*this, source, [this](const Source& s) { return readImpl(s); });
}

bool TWAVfile::readImpl(const Source& source) {
    uint8_t h[36];
    if (!source.readExact(0, h, sizeof h))
        return false;
    fmtSize_ = bytes::le32(h + 16);
    formatTag_ = bytes::le16(h + 20);
    channels_ = bytes::le16(h + 22);
    sampleRate_ = bytes::le32(h + 24);
    bytesPerSecond_ = bytes::le32(h + 28);
    blockAlign_ = bytes::le16(h + 32);
    bitsPerSample_ = bytes::le16(h + 34);
    fileSize_ = int64_t(bytes::le32(h + 4)) + 8;
    valid_ = std::memcmp(h, "RIFF", 4) == 0 && std::memcmp(h + 8, "WAVE", 4) == 0 &&
             std::memcmp(h + 12, "fmt ", 4) == 0 && channels_ != 0;
    if (!valid_) {
        ResetData(); // not a WAVE file: nothing of it is meaningful
        return true;
    }

    // The "data" chunk usually follows "fmt " directly; otherwise (a LIST or fact chunk stands
    // between) it is found by walking the chunk list.
    uint32_t dataSize = 0;
    uint64_t dataBody = uint64_t(fmtSize_) + 28;
    uint8_t chunk[8];
    if (source.readExact(uint64_t(fmtSize_) + 20, chunk, sizeof chunk) &&
        std::memcmp(chunk, "data", 4) == 0) {
        dataSize = bytes::le32(chunk + 4);
    } else if (!findData(source, dataSize, dataBody)) {
        dataSize = 0;
        dataBody = uint64_t(fmtSize_) + 28;
        // Without a "data" chunk: the 4 bytes where its size would be, as the file has them.
        uint8_t size[4];
        if (source.size() > uint64_t(fmtSize_) + 24 &&
            source.readExact(uint64_t(fmtSize_) + 24, size, sizeof size))
            dataSize = bytes::le32(size);
    }
    sampleFrames_ = blockAlign_ != 0 ? dataSize / blockAlign_ : 0;
    headerSize_ = uint32_t(std::min<uint64_t>(dataBody, uint64_t(std::max<int64_t>(fileSize_, 0))));
    return true;
}

double TWAVfile::Duration() const {
    if (!valid_)
        return 0;
    if (sampleFrames_ != 0 && sampleRate_ != 0)
        return double(sampleFrames_) / sampleRate_;
    if (bytesPerSecond_ != 0)
        return double(fileSize_ - headerSize_) / bytesPerSecond_;
    return 0;
}

} // namespace orvel::taglib
