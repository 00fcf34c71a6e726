/*
 * Combines four format readers (MPEG audio, Ogg Vorbis, WMA, WAV) behind one file name.
 * ReadFromFile resets all four, opens the file once into the shared FileSource and lets each
 * reader parse it. The accessors take their answer from the first valid reader in the order MPEG,
 * Ogg, WMA, WAV, and fall back to the file's base name for titles. Most accessors catch exceptions
 * and return an empty or given default.
 */
#include "orvel/taglib/TagInfo.h"

#include "orvel/taglib/MPEGaudio.h"
#include "orvel/taglib/OggVorbis.h"
#include "orvel/taglib/Source.h"
#include "orvel/taglib/WAVfile.h"
#include "orvel/taglib/WMAfile.h"
#include "Text.h"

#include <cstdio>
#include <sys/stat.h>

namespace orvel::taglib {

TTagInfo::TTagInfo()
    : mpeg_(std::make_unique<TMPEGaudio>()), ogg_(std::make_unique<TOggVorbis>()),
      wma_(std::make_unique<TWMAfile>()), wav_(std::make_unique<TWAVfile>()),
      file_(std::make_unique<FileSource>()) {}

TTagInfo::~TTagInfo() = default;

bool TTagInfo::ReadFromFile(const std::string& fileName) {
    try {
        mpeg_->ResetData();
        ogg_->ResetData();
        wma_->ResetData();
        wav_->ResetData();
        // Clearing the name means an early return leaves baseName empty.
        fileName_.clear();
        // One opened file serves the four readers; a file that exists but cannot be opened or
        // read (a folder, a device, no permission) leaves them all not valid.
        FileSource& file = *file_;
        // Returns false when the name is empty or nothing exists at the path. Returns true and
        // keeps the name when something exists there but cannot be opened as a regular file.
        if (!file.open(fileName)) {
            struct stat st {};
            if (fileName.empty() || stat(fileName.c_str(), &st) != 0)
                return false;
            fileName_ = fileName;
            return true;
        }
        fileName_ = fileName;
        // Return values are ignored; each reader's Valid state decides later which one answers.
        mpeg_->ReadFromSource(file);
        ogg_->ReadFromSource(file);
        wma_->ReadFromSource(file);
        wav_->ReadFromSource(file);
        // The descriptor is not held between calls.
        file.close();
        return true;
    } catch (...) {
        file_->close();
        // After an exception the result is true once the file had opened, since only then is the
        // name set.
        return !fileName_.empty();
    }
}

bool TTagInfo::Valid() const {
    return mpeg_->Valid() || ogg_->Valid() || wma_->Valid() || wav_->Valid();
}

int TTagInfo::Length() const {
    if (mpeg_->Valid())
        return text::roundEven(mpeg_->Duration());
    if (ogg_->Valid())
        return text::roundEven(ogg_->Duration());
    if (wma_->Valid())
        return text::roundEven(wma_->Duration());
    if (wav_->Valid())
        return text::roundEven(wav_->Duration());
    // -1 means no reader is valid, and FormatLength turns it into an empty string.
    return -1;
}

// "/music/a.b.mp3" gives "a.b"; only the last dot of the file name counts.
std::string TTagInfo::baseName() const {
    std::string name = fileName_;
    const auto slash = name.rfind('/');
    if (slash != std::string::npos)
        name.erase(0, slash + 1);
    const auto dot = name.rfind('.');
    if (dot != std::string::npos)
        name.erase(dot);
    return name;
}

std::string TTagInfo::Title() const {
    try {
        if (mpeg_->Valid()) {
            if (mpeg_->ID3v2().Exists())
                return mpeg_->ID3v2().Title();
            if (mpeg_->ID3v1().Exists())
                return mpeg_->ID3v1().Title();
            // Only MPEG falls back to the base name; Ogg and WMA return their title even when it
            // is empty.
            return baseName();
        }
        if (ogg_->Valid())
            return ogg_->Title();
        if (wma_->Valid())
            return wma_->Title();
        return baseName();
    } catch (...) {
        return {};
    }
}

std::string TTagInfo::Artist(const std::string& artist) const {
    try {
        if (mpeg_->Valid()) {
            if (mpeg_->ID3v2().Exists())
                return mpeg_->ID3v2().Artist();
            if (mpeg_->ID3v1().Exists())
                return mpeg_->ID3v1().Artist();
            return artist;
        }
        if (ogg_->Valid())
            return ogg_->Artist();
        if (wma_->Valid())
            return wma_->Artist();
        return artist;
    } catch (...) {
        return artist;
    }
}

std::string TTagInfo::DisplayTitle() const {
    try {
        const std::string length = FormatLength(Length());
        auto tagged = [&](const std::string& artist, const std::string& title, const char* gap) {
            // ID3v2 gets no gap before the length and the other tags one space: "A - B(03:05)" and
            // "A - B (03:05)".
            return artist + " - " + title + gap + "(" + length + ")";
        };
        const std::string plain = baseName() + " (" + length + ")";
        if (mpeg_->Valid()) {
            if (mpeg_->ID3v2().Exists())
                return tagged(mpeg_->ID3v2().Artist(), mpeg_->ID3v2().Title(), "");
            if (mpeg_->ID3v1().Exists())
                return tagged(mpeg_->ID3v1().Artist(), mpeg_->ID3v1().Title(), " ");
            return plain;
        }
        if (ogg_->Valid()) {
            // Ogg and WMA fall back to the plain form only when both artist and title are empty.
            if (ogg_->Artist().empty() && ogg_->Title().empty())
                return plain;
            return tagged(ogg_->Artist(), ogg_->Title(), " ");
        }
        if (wma_->Valid()) {
            if (wma_->Artist().empty() && wma_->Title().empty())
                return plain;
            return tagged(wma_->Artist(), wma_->Title(), " ");
        }
        return plain;
    } catch (...) {
        return {};
    }
}

std::string TTagInfo::FormatLength(int seconds) {
    if (seconds < 0)
        return {};
    char text[32];
    // Minutes and seconds are padded to two digits: 185 gives "03:05" and 6000 gives "100:00".
    std::snprintf(text, sizeof text, "%.2d:%.2d", seconds / 60, seconds % 60);
    return text;
}

} // namespace orvel::taglib
