/*
 * Reads tags, audio properties and an embedded picture from an ASF (Windows Media) file. readImpl
 * passes a callback to asf::walkHeader that branches on each header object's GUID. File properties
 * give size, play time and maximum bit rate, and stream properties give the audio format. The
 * content description fills five fixed fields, extended descriptors are matched by name through a
 * table, and the codec list gives the first two codec names. Afterwards the header size is read,
 * the track chosen, validity judged and the duration recomputed.
 */
#include "orvel/taglib/OrvelWMAFile.h"

#include "Asf.h"
#include "ReadCall.h"
#include "Text.h"

#include <utility>

namespace orvel::taglib {
namespace {

// Limit on UTF-16 units taken by each string read through the cursor.
constexpr size_t kMaxUnits = 4096;

// A UTF-16 string up to its zero unit, inside `value` from `pos`; `pos` moves past the zero.
std::string zeroTerminated(const std::string& value, size_t& pos) {
    size_t end = pos;
    // Scans whole 2-byte units from pos to a zero unit or the end. For "a\0b\0\0\0" from 0, end
    // stops at 4 and pos moves to 6; without a terminator pos becomes value.size().
    while (end + 1 < value.size() && (value[end] != 0 || value[end + 1] != 0))
        end += 2;
    const std::string out =
        text::utf16ToUtf8(std::string_view(value).substr(pos, end - pos), false);
    pos = std::min(end + 2, value.size());
    return out;
}

} // namespace

TWMAFile::TWMAFile() {
    ResetData();
}

void TWMAFile::ResetData() {
    exists_ = valid_ = false;
    channels_ = 0;
    headerSize_ = maxBitRate_ = sampleRate_ = bytesPerSecond_ = 0;
    fileSize_ = 0;
    duration_ = 0;
    for (auto* s : {&title_,     &artist_,  &album_,      &track_,       &year_,
                    &genre_,     &comment_, &sdkVersion_, &genreId_,     &promotionUrl_,
                    &copyright_, &rating_,  &encoder_,    &streamType_,  &lyrics_,
                    &composer_,  &codec1_,  &codec2_,     &pictureMime_, &picture_})
        s->clear();
}

bool TWMAFile::ReadFromFile(const std::string& fileName) {
    return detail::readFile(*this, fileName, [this](const Source& s) { return readImpl(s); });
}

bool TWMAFile::ReadFromSource(const Source& source) {
    return detail::readSource(*this, source, [this](const Source& s) { return readImpl(s); });
}

bool TWMAFile::readImpl(const Source& source) {
    std::string trackNumber, trackText;
    // WM/TRACK and WM/TRACKNUMBER go to locals so that one can be chosen after all objects are
    // read.
    std::pair<const char*, std::string*> names[] = {
        {"WM/TITLE", &title_},         {"WM/AUTHOR", &artist_},
        {"WM/ALBUMTITLE", &album_},    {"WM/TRACK", &trackText},
        {"WM/YEAR", &year_},           {"WM/GENRE", &genre_},
        {"WM/DESCRIPTION", &comment_}, {"WMFSDKVERSION", &sdkVersion_},
        {"WM/GENREID", &genreId_},     {"WM/PROMOTIONURL", &promotionUrl_},
        {"WM/COPYRIGHT", &copyright_}, {"WM/RATING", &rating_},
        {"WM/ENCODER", &encoder_},     {"WM/STREAMTYPE", &streamType_},
        {"WM/LYRICS", &lyrics_},       {"WM/TRACKNUMBER", &trackNumber},
        {"WM/COMPOSER", &composer_}};
    // Keys are upper case and names are upper-cased before lookup, so matching ignores the file's
    // case; unknown names give nullptr.
    auto target = [&](const std::string& name) -> std::string* {
        for (auto& [key, field] : names)
            if (name == key)
                return field;
        return nullptr;
    };

    exists_ = asf::walkHeader(source, source.size(), [&](const asf::Guid& id, asf::Cursor c) {
        if (id == asf::kFileProperties) {
            // Play time is counted in 100-ns units and preroll in milliseconds: play 2,400,000,000
            // with preroll 3000 gives 240 - 3 = 237 s.
            c.skip(16);
            const uint64_t size = c.u64();
            c.skip(16);
            const uint64_t play = c.u64();
            c.skip(8);
            const uint64_t preroll = c.u64();
            c.skip(12);
            const uint32_t maxBitRate = c.u32();
            // The values are stored only when every read succeeded, so a truncated object changes
            // nothing.
            if (c.ok()) {
                fileSize_ = size;
                duration_ = double(play) / 10000000 - double(preroll) / 1000;
                maxBitRate_ = maxBitRate;
            }
        } else if (id == asf::kStreamProperties) {
            asf::readStreamProperties(c, channels_, sampleRate_, bytesPerSecond_);
        } else if (id == asf::kContentDescription) {
            asf::readContentDescription(c, kMaxUnits,
                                        {&title_, &artist_, &copyright_, &comment_, &rating_});
        } else if (id == asf::kExtendedContentDescription) {
            const uint16_t count = c.u16();
            for (uint16_t i = 0; i < count && c.ok(); ++i) {
                const std::string name = text::upperAscii(c.utf16(c.u16(), kMaxUnits));
                const uint16_t type = c.u16();
                const uint16_t length = c.u16();
                std::string* field = target(name);
                // Type 0 is a UTF-16 string, type 3 a 32-bit number, and type 1 a byte array.
                if (type == 0 && field) {
                    std::string value = c.utf16(length, kMaxUnits);
                    if (c.ok())
                        *field = std::move(value);
                } else if (type == 3 && field && length >= 4) {
                    const uint32_t number = c.u32();
                    // A number value longer than 4 bytes has its extra bytes skipped, so the
                    // cursor stays on the next entry.
                    c.skip(length - 4u);
                    if (c.ok())
                        *field = std::to_string(number);
                } else if (type == 1 && name == "WM/PICTURE") {
                    // The picture layout is a type byte, a 4-byte little-endian data length, a
                    // zero-terminated UTF-16 MIME type, a description and then the data.
                    const std::string value = c.bytes(length, length);
                    // Under 5 bytes there is no room for the type and length; the value bytes are
                    // already consumed, so continue moves to the next entry.
                    if (!c.ok() || value.size() < 5)
                        continue;
                    const uint32_t dataLength = bytes::le32(value.data() + 1);
                    size_t pos = 5;
                    pictureMime_ = zeroTerminated(value, pos);
                    if (pictureMime_ == "image/jpg")
                        pictureMime_ = "image/jpeg";
                    zeroTerminated(value, pos); // description
                    // The data is cut to the stated length or to what remains, whichever is
                    // smaller.
                    picture_ = value.substr(pos, std::min<size_t>(dataLength, value.size() - pos));
                } else {
                    // Entries with other types or unknown names are skipped whole.
                    c.skip(length);
                }
            }
        } else if (id == asf::kCodecList) {
            c.skip(16);
            const uint32_t count = c.u32();
            // Only the first two codecs are read; the name and description lengths count
            // characters and are doubled to bytes, while the codec information length is already
            // in bytes.
            for (uint32_t i = 0; i < count && i < 2 && c.ok(); ++i) {
                c.u16(); // codec type
                std::string name = c.utf16(uint64_t(c.u16()) * 2, kMaxUnits);
                c.skip(uint64_t(c.u16()) * 2); // description
                c.skip(c.u16());               // codec information
                if (c.ok())
                    (i == 0 ? codec1_ : codec2_) = std::move(name);
            }
        }
    });
    // A file that is not ASF keeps the reset values.
    if (!exists_)
        return true;
    asf::Cursor head(source, 16, source.size());
    // The header object's size follows its 16-byte GUID and is kept in 32 bits.
    headerSize_ = uint32_t(head.u64());
    // WM/TRACKNUMBER wins over WM/TRACK.
    track_ = trackNumber.empty() ? trackText : trackNumber;
    valid_ = maxBitRate_ > 0 && (channels_ == 1 || channels_ == 2) && sampleRate_ >= 8000 &&
             sampleRate_ <= 96000 && bytesPerSecond_ >= 1 && bytesPerSecond_ <= 399999;

    // The play duration is replaced by one derived from the sizes and bit rates.
    const double audio = double(fileSize_) - double(headerSize_);
    // Without SDK version 9, 4,000,000 audio bytes at 128000 bit/s give 250 s. With version 9 and
    // 16000 bytes/s, (4,000,000 - 16000) / 16000 - 2 = 247 s. When neither condition holds, play
    // time minus preroll stays.
    if (sdkVersion_.empty() || sdkVersion_[0] != '9') {
        if (maxBitRate_ > 0 && maxBitRate_ < 320000)
            duration_ = audio * 8 / maxBitRate_;
    } else if (maxBitRate_ < 256000 && bytesPerSecond_ > 0) {
        duration_ = (audio - maxBitRate_ / 8.0) / bytesPerSecond_ - 2;
    }
    if (duration_ < 0)
        duration_ = 0;
    return true;
}

int32_t TWMAFile::BitRate() const {
    // Bytes per second to kbit/s: 16000 gives 128.
    return int32_t(uint64_t(bytesPerSecond_) * 8 / 1000);
}

std::string TWMAFile::ChannelModeText() const {
    static constexpr const char* modes[] = {"Unknown", "Mono", "Stereo"};
    return modes[channels_ <= 2 ? channels_ : 0];
}

} // namespace orvel::taglib
