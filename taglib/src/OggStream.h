#pragma once
// Packet bytes of an Ogg stream. A Vorbis comment packet may continue over several pages (large
// comments, embedded pictures); reading it through OggStream skips the page headers between.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>

namespace orvel::taglib {

class Source;

namespace ogg {

class OggStream {
public:
    // Starts reading at file offset `at`, which lies inside the body of one of the pages that
    // follow each other from `firstPage`. When no such page is found the bytes are read as
    // they lie in the file.
    OggStream(const Source& source, uint64_t firstPage, uint64_t at);

    // Reads up to `length` bytes; returns how many were read.
    size_t read(void* buffer, size_t length);
    // Skips `length` bytes; false when the data ends first.
    bool skip(uint64_t length);
    uint64_t position() const { return pos_; }

private:
    bool nextPage();

    const Source& source_;
    uint64_t pos_ = 0;
    uint64_t left_ = 0; // bytes left in the current page body
    bool linear_ = true;
};

// Reads a Vorbis comment block: the vendor string, the comment count, then the entries. Each
// entry's first `fieldSize` bytes are handed to `entry` (vendor first, then the comments); the
// rest of a longer entry is skipped. Stops where the data ends.
void readComments(OggStream& stream, size_t fieldSize,
                  const std::function<void(std::string_view)>& entry);

// Granule position (low 32 bits) of a page header at `offset`, 0 when there is none.
uint32_t granuleAt(const Source& source, uint64_t offset);

} // namespace ogg
} // namespace orvel::taglib
