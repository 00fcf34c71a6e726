/*
 * Reads a wider set of Vorbis tags and the audio properties from an Ogg file that may begin with
 * an ID3v2 tag. readImpl skips that tag and uses page() to step over the first page's header to
 * the identification packet. It expects the comment packet at the start of the second page and
 * follows it across pages with OggStream, recording in commentsEnd_ where reading stopped. The
 * last page's granule position is found by scanning back from the end. Valid builds on Duration
 * and BitRate, which in turn use the stored sizes and rates.
 */
#include "orvel/taglib/OggVorbisFull.h"

#include "OggStream.h"
#include "orvel/taglib/Source.h"
#include "ReadCall.h"
#include "Text.h"

#include <cstring>

namespace orvel::taglib::full {
namespace {

// Up to 5000 bytes of each comment entry are kept, enough for longer fields such as lyrics.
constexpr size_t kField = 5000;

// Start and body end of the page at `page` (27-byte header and segment table).
bool page(const Source& source, uint64_t at, uint8_t& segments, uint64_t& bodyEnd) {
    // Room for the 27-byte header plus the largest segment table, since the segment count byte is
    // at most 255.
    uint8_t header[27 + 255];
    if (!source.readExact(at, header, 27) || std::memcmp(header, "OggS", 4) != 0)
        return false;
    segments = header[26];
    if (!source.readExact(at + 27, header + 27, segments))
        return false;
    // The body length is the sum of the lacing values; for example 255, 255 and 10 give a 520-byte
    // body.
    uint64_t length = 0;
    for (size_t i = 0; i < segments; ++i)
        length += header[27 + i];
    // bodyEnd is where the next page's header starts.
    bodyEnd = at + 27 + segments + length;
    return true;
}

} // namespace

TOggVorbis::TOggVorbis() {
    ResetData();
}

void TOggVorbis::ResetData() {
    fileSize_ = 0;
    channels_ = 0;
    sampleRate_ = 0;
    bitRateNominal_ = 0;
    samples_ = 0;
    id3v2Size_ = 0;
    for (auto* s : {&title_, &artist_, &album_, &date_, &genre_, &comment_, &composer_, &lyrics_,
                    &url_, &copyright_, &vendor_})
        s->clear();
    track_ = 0;
    commentsEnd_ = 0;
}

bool TOggVorbis::ReadFromFile(const std::string& fileName) {
    return detail::readFile(*this, fileName, [this](const Source& s) { return readImpl(s); });
}

bool TOggVorbis::ReadFromSource(const Source& source) {
    return detail::readSource(*this, source, [this](const Source& s) { return readImpl(s); });
}

bool TOggVorbis::readImpl(const Source& source) {
    fileSize_ = int64_t(source.size());
    uint8_t id3[10];
    if (source.readExact(0, id3, sizeof id3) && std::memcmp(id3, "ID3", 3) == 0) {
        // The size is the 28-bit synchsafe value from bytes 6 to 9, plus the 10-byte header, plus
        // 10 more when flag 0x10 marks a footer. A size beyond the file is dropped and the Ogg
        // data is then looked for at offset 0.
        const int64_t size = int64_t(bytes::synchsafe(id3 + 6)) + 10 + (id3[5] & 0x10 ? 10 : 0);
        id3v2Size_ = size <= fileSize_ ? size : 0;
    }
    const uint64_t first = uint64_t(id3v2Size_);
    uint8_t segments;
    uint64_t firstEnd;
    if (!page(source, first, segments, firstEnd))
        return true;
    uint8_t id[30];
    // The identification packet starts right after the first page's segment table.
    if (!source.readExact(first + 27 + segments, id, sizeof id) || id[0] != 1 ||
        std::memcmp(id + 1, "vorbis", 6) != 0)
        return true;
    // Values are stored as read, without range checks; Valid applies the limits later.
    channels_ = id[11];
    sampleRate_ = bytes::le32(id + 12);
    bitRateNominal_ = std::max<int32_t>(int32_t(bytes::le32(id + 20)) / 1000, 0);

    uint8_t commentSegments;
    uint64_t secondEnd;
    char magic[7];
    // commentStart is the second page's segment table, so the comment packet must open that page.
    const uint64_t commentStart = firstEnd + 27;
    if (page(source, firstEnd, commentSegments, secondEnd) &&
        source.readExact(commentStart + commentSegments, magic, sizeof magic) &&
        std::memcmp(magic, "\x03vorbis", 7) == 0) {
        std::string performer, description;
        ogg::OggStream stream(source, first, commentStart + commentSegments + 7);
        bool vendorRead = false;
        ogg::readComments(stream, kField, [&](std::string_view raw) {
            const std::string_view entry = text::trim(raw);
            // The first entry is always the vendor string, even when it contains '='.
            if (!vendorRead) {
                vendorRead = true;
                vendor_ = std::string(text::validUtf8Prefix(entry));
                return;
            }
            const auto eq = entry.find('=');
            // Entries without '=' after the vendor are dropped.
            if (eq == std::string_view::npos)
                return;
            const std::string name = text::upperAscii(entry.substr(0, eq));
            std::string value(text::validUtf8Prefix(text::trim(entry.substr(eq + 1))));
            struct Field {
                const char* name;
                std::string* target;
            };
            // PERFORMER and DESCRIPTION go into locals and fill ARTIST and COMMENT only when those
            // are still empty after all entries. A repeated name keeps its last value.
            const Field fields[] = {{"TITLE", &title_},
                                    {"ARTIST", &artist_},
                                    {"ALBUM", &album_},
                                    {"DATE", &date_},
                                    {"GENRE", &genre_},
                                    {"COMMENT", &comment_},
                                    {"PERFORMER", &performer},
                                    {"DESCRIPTION", &description},
                                    {"COMPOSER", &composer_},
                                    {"LYRICS", &lyrics_},
                                    {"URL", &url_},
                                    {"COPYRIGHT", &copyright_}};
            if (name == "TRACKNUMBER") {
                // The cast keeps the low 16 bits: 70000 becomes 4464, and -1 becomes 65535.
                track_ = uint16_t(text::trackNumber(value));
                return;
            }
            for (const auto& f : fields)
                if (name == f.name)
                    *f.target = std::move(value);
        });
        // The stream position after readComments marks where the comment data ended.
        commentsEnd_ = int64_t(stream.position());
        if (artist_.empty())
            artist_ = performer;
        if (comment_.empty())
            comment_ = description;
    }

    // The granule position of the last page, looking back from the end.
    std::string window(5001, '\0');
    for (int64_t i = 1; i <= 50; ++i) {
        const int64_t offset = std::max<int64_t>(fileSize_ - 4991 * i - 10, 0);
        const size_t n = source.readAt(uint64_t(offset), window.data(), window.size());
        const auto hit = std::string_view(window.data(), n).rfind("OggS");
        if (hit != std::string_view::npos) {
            samples_ = ogg::granuleAt(source, uint64_t(offset) + hit);
            break;
        }
        if (offset == 0)
            break;
    }
    return true;
}

double TOggVorbis::Duration() const {
    if (samples_ > 0 && sampleRate_ > 0)
        return double(samples_) / sampleRate_;
    if (bitRateNominal_ > 0 && channels_ > 0)
        return double(fileSize_ - id3v2Size_) / bitRateNominal_ / channels_ / 125 * 2;
    return 0;
}

int32_t TOggVorbis::BitRate() const {
    const double duration = Duration();
    // Audio bytes per second divided by 125 gives kbit/s, rounded half to even: 1,000,000 bytes
    // over 62.5 s gives 128.
    return duration > 0 ? text::roundEven(double(fileSize_ - id3v2Size_) / duration / 125) : 0;
}

bool TOggVorbis::Valid() const {
    // Each call recomputes Duration, and BitRate computes it once more.
    return (channels_ == 1 || channels_ == 2 || channels_ == 6) && sampleRate_ >= 1 &&
           Duration() > 0.1 && BitRate() != 0;
}

std::string TOggVorbis::ChannelModeText() const {
    static constexpr const char* modes[] = {"Unknown", "Mono", "Stereo", "Multichannel"};
    // Three or more channels, including 6, show as Multichannel, and 0 shows as Unknown.
    return modes[std::min<int>(channels_, 3)];
}

} // namespace orvel::taglib::full
