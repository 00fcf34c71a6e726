/*
 * Reads an ASF-structured file's header objects to fill in audio properties and tag fields, then
 * decides from them whether the file counts as WMA. ReadFromFile and ReadFromSource both pass a
 * Source to readImpl through the detail read helpers. readImpl walks the header once, and a
 * callback decodes each known object into the members that ResetData clears. Validity is judged
 * after the walk, and duration, bit rate and track are derived only when it holds.
 */
#include "orvel/taglib/WMAfile.h"

#include "Asf.h"
#include "ReadCall.h"
#include "Text.h"

namespace orvel::taglib {
namespace {
// Cap passed to every UTF-16 read below; it bounds how much of each text is decoded.
constexpr size_t kMaxUnits = 250;
}

TWMAfile::TWMAfile() {
    ResetData();
}

void TWMAfile::ResetData() {
    valid_ = false;
    fileSize_ = 0;
    channels_ = 0;
    sampleRate_ = 0;
    bytesPerSecond_ = 0;
    maxBitRate_ = 0;
    duration_ = 0;
    bitRate_ = 0;
    for (auto* s : {&title_, &artist_, &album_, &year_, &genre_, &comment_})
        s->clear();
    track_ = 0;
}

bool TWMAfile::ReadFromFile(const std::string& fileName) {
    return detail::readFile(*this, fileName, [this](const Source& s) { return readImpl(s); });
}

bool TWMAfile::ReadFromSource(const Source& source) {
    return detail::readSource(*this, source, [this](const Source& s) { return readImpl(s); });
}

bool TWMAfile::readImpl(const Source& source) {
    fileSize_ = int64_t(source.size());
    // The WM/TRACK text is held aside and turned into a number only after the file passes the
    // checks.
    std::string trackText;
    const bool header =
        asf::walkHeader(source, source.size(), [&](const asf::Guid& id, asf::Cursor c) {
            // Offsets below count from the body, 24 bytes into the object.
            if (id == asf::kFileProperties) {
                c.skip(76);
                maxBitRate_ = c.u32();
            } else if (id == asf::kStreamProperties) {
                asf::readStreamProperties(c, channels_, sampleRate_, bytesPerSecond_);
            } else if (id == asf::kContentDescription) {
                asf::readContentDescription(c, kMaxUnits,
                                            {&title_, &artist_, nullptr, &comment_, nullptr});
            } else if (id == asf::kExtendedContentDescription) {
                // Each extended descriptor holds a name length and name, a value type, a value
                // length and a value. Names are compared uppercased, so case does not matter, and
                // a match overwrites any value set earlier in the walk.
                const uint16_t count = c.u16();
                for (uint16_t i = 0; i < count && c.ok(); ++i) {
                    const std::string name = text::upperAscii(c.utf16(c.u16(), kMaxUnits));
                    const uint16_t type = c.u16();
                    const uint16_t length = c.u16();
                    // Only type 0 values are decoded as text; other types are stepped over by
                    // their stated length.
                    if (type != 0) {
                        c.skip(length);
                        continue;
                    }
                    std::string value = c.utf16(length, kMaxUnits);
                    if (!c.ok())
                        break;
                    if (name == "WM/TITLE")
                        title_ = value;
                    else if (name == "WM/AUTHOR")
                        artist_ = value;
                    else if (name == "WM/ALBUMTITLE")
                        album_ = value;
                    else if (name == "WM/TRACK")
                        trackText = value;
                    else if (name == "WM/YEAR")
                        year_ = value;
                    else if (name == "WM/GENRE")
                        genre_ = value;
                    else if (name == "WM/DESCRIPTION")
                        comment_ = value;
                }
            }
        });
    // A failed header walk still returns true, and no duration, bit rate or track is derived here.
    if (!header)
        return true;
    // bytesPerSecond_ below 40000 keeps the derived bit rate under 320 kbit/s, in line with the
    // bound on maxBitRate_.
    valid_ = maxBitRate_ > 0 && maxBitRate_ < 320000 && (channels_ == 1 || channels_ == 2) &&
             sampleRate_ >= 8000 && sampleRate_ <= 96000 && bytesPerSecond_ > 0 &&
             bytesPerSecond_ < 40000;
    if (valid_) {
        // Duration comes from the whole file size at the maximum bit rate: 1,000,000 bytes at
        // 128000 give 8,000,000 / 128000 = 62.5 s.
        duration_ = double(fileSize_) * 8 / maxBitRate_;
        // Bytes per second become kbit/s, truncated: 16000 bytes/s give 128.
        bitRate_ = int32_t(uint64_t(bytesPerSecond_) * 8 / 1000);
        track_ = text::toIntDef(trackText, 0);
    }
    return true;
}

std::string TWMAfile::ChannelModeText() const {
    static constexpr const char* modes[] = {"Unknown", "Mono", "Stereo"};
    // Channel counts above 2 map to "Unknown", the same as 0.
    return modes[channels_ <= 2 ? channels_ : 0];
}

} // namespace orvel::taglib
