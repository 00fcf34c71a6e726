/*
 * Reads a fixed set of Vorbis tags and the audio properties from an Ogg file whose first page
 * carries only the identification packet. readImpl runs inside the reset-and-catch frame of
 * ReadFromFile or ReadFromSource. It takes channels, sample rate and nominal bit rate from fixed
 * offsets of the identification header. It then finds the comment header by its magic in the first
 * bytes and reads the last page's granule position by scanning back from the end. Duration uses
 * that sample count and falls back to a size and bit-rate estimate.
 */
#include "orvel/taglib/OggVorbis.h"

#include "OggStream.h"
#include "orvel/taglib/Source.h"
#include "ReadCall.h"
#include "Text.h"

#include <cstring>

namespace orvel::taglib {
namespace {
// Bytes of each comment entry handed to the callback; longer entries are cut to this length before
// trimming and parsing.
constexpr size_t kField = 250;
}

TOggVorbis::TOggVorbis() {
    ResetData();
}

void TOggVorbis::ResetData() {
    valid_ = false;
    fileSize_ = 0;
    channels_ = 0;
    sampleRate_ = 0;
    bitRateNominal_ = 0;
    samples_ = 0;
    for (auto* s : {&title_, &artist_, &album_, &date_, &genre_, &comment_, &vendor_})
        s->clear();
    track_ = 0;
}

bool TOggVorbis::ReadFromFile(const std::string& fileName) {
    return detail::readFile(*this, fileName, [this](const Source& s) { return readImpl(s); });
}

bool TOggVorbis::ReadFromSource(const Source& source) {
    return detail::readSource(*this, source, [this](const Source& s) { return readImpl(s); });
}

bool TOggVorbis::readImpl(const Source& source) {
    fileSize_ = int64_t(source.size());
    // The identification header of a file whose first page holds one segment.
    uint8_t id[30];
    // readImpl returns true on every path; a short file only leaves valid_ false from the reset.
    if (!source.readExact(28, id, sizeof id))
        return true;
    // Offset 28 is the 27-byte page header plus a one-byte segment table; within the packet, byte
    // 0 is the packet type, 11 the channel count, 12 the sample rate and 20 the nominal bit rate,
    // all little-endian.
    valid_ = id[0] == 1 && std::memcmp(id + 1, "vorbis", 6) == 0;
    if (!valid_)
        return true;
    // Counts other than 1 or 2 are stored as 0, which ChannelModeText shows as Unknown and which
    // blocks Duration's fallback.
    channels_ = id[11] == 1 || id[11] == 2 ? id[11] : 0;
    const uint32_t rate = bytes::le32(id + 12);
    // A rate outside 8000 to 48000 becomes 0, so Duration cannot use the sample count.
    sampleRate_ = rate >= 8000 && rate <= 48000 ? uint16_t(rate) : 0;
    // Stored in kbit/s; negative values clamp to 0.
    bitRateNominal_ = std::max<int32_t>(int32_t(bytes::le32(id + 20)) / 1000, 0);

    // The comment header starts within the first 250 bytes.
    char head[250];
    const size_t got = source.readAt(0, head, sizeof head);
    // The search covers at most the first 249 bytes that were read.
    const std::string_view first(head, std::min<size_t>(got, 249));
    const auto at = first.find(std::string_view("\x03vorbis", 7));
    if (at != std::string_view::npos) {
        // The page walk starts at offset 0, so a comment packet continuing onto later pages is
        // followed.
        ogg::OggStream stream(source, 0, at + 7);
        ogg::readComments(stream, kField, [this](std::string_view raw) {
            const std::string_view entry = text::trim(raw);
            const auto eq = entry.find('=');
            if (eq == std::string_view::npos) {
                // An entry without '=' becomes the vendor string, and only the first such entry is
                // kept.
                if (vendor_.empty())
                    vendor_ = std::string(text::validUtf8Prefix(entry));
                return;
            }
            // Names match case-insensitively through ASCII upper-casing; a repeated field keeps
            // its last value.
            const std::string name = text::upperAscii(entry.substr(0, eq));
            const std::string value(text::validUtf8Prefix(text::trim(entry.substr(eq + 1))));
            if (name == "TITLE")
                title_ = value;
            else if (name == "ARTIST")
                artist_ = value;
            else if (name == "ALBUM")
                album_ = value;
            else if (name == "TRACKNUMBER")
                track_ = text::trackNumber(value);
            else if (name == "DATE")
                date_ = value;
            else if (name == "GENRE")
                genre_ = value;
            else if (name == "COMMENT")
                comment_ = value;
        });
    }

    // The granule position of the last page: look back from the end in overlapping steps.
    for (int64_t i = 1; i <= 50; ++i) {
        // Windows start 250, 490, 730, ... bytes before the end and overlap by 9 searched bytes,
        // so an "OggS" marker across a step is still found; 50 steps reach back about 12,000
        // bytes. A file under 250 bytes is not scanned at all. find takes the first marker in a
        // window.
        const int64_t offset = fileSize_ - 240 * i - 10;
        if (offset < 0)
            break;
        char window[250];
        const size_t n = source.readAt(uint64_t(offset), window, sizeof window);
        const auto page = std::string_view(window, std::min<size_t>(n, 249)).find("OggS");
        if (page != std::string_view::npos) {
            // granuleAt gives 0 without a valid header, which leaves Duration on its fallback.
            samples_ = ogg::granuleAt(source, uint64_t(offset) + page);
            break;
        }
    }
    return true;
}

double TOggVorbis::Duration() const {
    if (samples_ > 0 && sampleRate_ > 0)
        return double(samples_) / sampleRate_;
    if (bitRateNominal_ > 0 && channels_ > 0)
        return double(fileSize_) / bitRateNominal_ / channels_ / 125 * 2;
    return 0;
}

std::string TOggVorbis::ChannelModeText() const {
    static constexpr const char* modes[] = {"Unknown", "Mono", "Stereo"};
    // channels_ is only ever 0, 1 or 2 here, so the index stays in range.
    return modes[channels_ <= 2 ? channels_ : 0];
}

} // namespace orvel::taglib
