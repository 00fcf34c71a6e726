/*
 * Reads the 128-byte ID3v1 tag at the end of a file and the Lyrics3 block that may stand just
 * before it, and holds the values a caller edits through the setters. readImpl parses the tag
 * first, because the tag decides where the Lyrics3 footer must end. It then checks the footer's
 * size digits and the block's opening marker. Only when readLyrics3 is set are the block's fields
 * parsed, and those fields override the tag's title, artist, album and comment. Size() combines
 * the block and tag lengths found this way.
 */
#include "orvel/taglib/ID3v1.h"

#include "orvel/taglib/Genres.h"
#include "orvel/taglib/Source.h"
#include "ReadCall.h"
#include "Text.h"

#include <cstring>

namespace orvel::taglib {
namespace {

std::string fieldText(const uint8_t* p, size_t n) {
    const std::string_view raw(reinterpret_cast<const char*>(p), n);
    // Cuts the field at its first NUL, drops trailing blanks and converts Latin-1 to UTF-8.
    return text::latin1ToUtf8(text::trimRight(text::untilNul(raw)));
}

// Lyrics3 size digits: a number of six (or five) decimal digits, 0 when not one.
int32_t digits(std::string_view s) {
    // Anything that does not parse, and any value below one, becomes 0, which readImpl then
    // rejects as too small.
    const int32_t n = text::toIntDef(s, 0);
    return n > 0 ? n : 0;
}

// Lyrics lines: every CR becomes CR LF, then CR LF LF becomes CR LF.
std::string lyricsLines(std::string_view value) {
    // Example: "a\rb" becomes "a\r\nb", while an existing "a\r\n" first becomes "a\r\n\n" and then
    // goes back to "a\r\n", so CR LF pairs are not doubled.
    std::string withLf;
    for (const char c : value) {
        withLf.push_back(c);
        if (c == '\r')
            withLf.push_back('\n');
    }
    std::string out;
    for (size_t i = 0; i < withLf.size(); ++i) {
        if (withLf.compare(i, 3, "\r\n\n") == 0) {
            out += "\r\n";
            i += 2;
        } else {
            out.push_back(withLf[i]);
        }
    }
    return out;
}

} // namespace

TID3v1::TID3v1() {
    ResetData();
}

void TID3v1::ResetData() {
    exists_ = false;
    version_ = 1;
    title_.clear(), artist_.clear(), album_.clear(), comment_.clear(), year_.clear();
    extTitle_.clear(), extArtist_.clear(), extAlbum_.clear(), extComment_.clear();
    track_ = 0;
    genre_ = 255;
    hasLyrics3_ = false;
    lyrics3Size_ = 0;
    lyrics_.clear(), author_.clear(), imageLink_.clear();
}

std::string TID3v1::GenreText() const {
    return GenreName(genre_);
}

int32_t TID3v1::Size() const {
    // lyrics3Size_ excludes the 15-byte footer (six digits and LYRICS200), so a 1000-byte block
    // plus a tag gives 1000 + 15 + 128 = 1143.
    return (lyrics3Size_ > 0 ? lyrics3Size_ + 15 : 0) + (exists_ ? 128 : 0);
}

bool TID3v1::ReadFromFile(const std::string& fileName, bool readLyrics3) {
    return detail::readFile(*this, fileName,
                            [&](const Source& s) { return readImpl(s, readLyrics3); });
}

bool TID3v1::ReadFromSource(const Source& source, bool readLyrics3) {
    return detail::readSource(*this, source,
                              [&](const Source& s) { return readImpl(s, readLyrics3); });
}

bool TID3v1::readImpl(const Source& source, bool readLyrics3) {
    const uint64_t size = source.size();
    if (size >= 128) {
        uint8_t tag[128];
        if (!source.readExact(size - 128, tag, sizeof tag))
            return false;
        if (std::memcmp(tag, "TAG", 3) == 0) {
            exists_ = true;
            title_ = fieldText(tag + 3, 30);
            artist_ = fieldText(tag + 33, 30);
            album_ = fieldText(tag + 63, 30);
            year_ = fieldText(tag + 93, 4);
            // ID3v1.1: a zero (or blank) byte 125 followed by a non-zero (non-blank) byte 126
            // makes byte 126 the track and shortens the comment to 28 bytes.
            if ((tag[125] == 0 && tag[126] != 0) || (tag[125] == ' ' && tag[126] != ' ')) {
                version_ = 2;
                comment_ = fieldText(tag + 97, 28);
                track_ = tag[126];
            } else {
                comment_ = fieldText(tag + 97, 30);
            }
            genre_ = tag[127];
        }
    }

    // The Lyrics3 footer ends where the ID3v1 tag begins (or at the end of the file).
    const uint64_t footerEnd = size - (exists_ ? 128 : 0);
    // Too short to hold a footer, which also covers files under 15 bytes and a tag with fewer than
    // 15 bytes before it.
    if (footerEnd < 15)
        return true;
    char footer[15];
    if (!source.readExact(footerEnd - 15, footer, sizeof footer))
        return false;
    if (std::memcmp(footer + 6, "LYRICS200", 9) != 0)
        return true;
    const int32_t blockSize = digits(std::string_view(footer, 6));
    // A block claiming more bytes than lie before its footer is no block.
    if (blockSize < 11 || uint64_t(blockSize) > footerEnd - 15)
        return true;
    // Example: footerEnd 5000 and size digits 001200 put the block at 5000 - 15 - 1200 = 3785.
    const uint64_t start = footerEnd - 15 - uint64_t(blockSize);
    std::string block(size_t(blockSize), '\0');
    if (!source.readExact(start, block.data(), block.size()))
        return false;
    if (block.compare(0, 11, "LYRICSBEGIN") != 0)
        return true;
    hasLyrics3_ = true;
    lyrics3Size_ = blockSize;
    // Without readLyrics3 only the block's presence and size are kept, which is all Size() needs.
    if (readLyrics3)
        readLyrics3Fields(block);
    return true;
}

void TID3v1::readLyrics3Fields(const std::string& block) {
    size_t pos = 11;
    // Each field is a three-letter id, five length digits and the data. A bad length or an unknown
    // id ends the walk, and IND is skipped.
    while (pos + 8 <= block.size()) {
        const std::string_view id(block.data() + pos, 3);
        const int32_t length = text::toIntDef(std::string_view(block.data() + pos + 3, 5), -1);
        if (length < 0 || pos + 8 + size_t(length) > block.size())
            break;
        const std::string_view raw(block.data() + pos + 8, size_t(length));
        pos += 8 + size_t(length);
        const std::string value = text::latin1ToUtf8(text::trim(raw));
        if (id == "IND") {
            continue;
        } else if (id == "LYR") {
            lyrics_ = lyricsLines(value);
        } else if (id == "INF") {
            comment_ = extComment_ = value;
        } else if (id == "AUT") {
            author_ = value;
        } else if (id == "EAL") {
            album_ = extAlbum_ = value;
        } else if (id == "EAR") {
            artist_ = extArtist_ = value;
        } else if (id == "ETT") {
            title_ = extTitle_ = value;
        } else if (id == "IMG") {
            imageLink_ = value;
        } else {
            break;
        }
    }
}

namespace {
// Trailing blanks removed; a value of 31 characters or more is also the extended value.
void setText(std::string& field, std::string& extended, const std::string& value) {
    field = std::string(text::trimRight(value));
    // The ID3v1 fields hold 30 bytes, so only values of more than 30 characters keep an extended
    // copy for Lyrics3.
    extended = text::utf8Length(field) >= 31 ? field : std::string();
}
} // namespace

void TID3v1::SetTitle(const std::string& value) {
    setText(title_, extTitle_, value);
}
void TID3v1::SetArtist(const std::string& value) {
    setText(artist_, extArtist_, value);
}
void TID3v1::SetAlbum(const std::string& value) {
    setText(album_, extAlbum_, value);
}
void TID3v1::SetComment(const std::string& value) {
    setText(comment_, extComment_, value);
}

void TID3v1::SetYear(const std::string& value) {
    year_.clear();
    size_t chars = 0;
    for (const char c : value) {
        // Counts characters by their UTF-8 lead bytes, so at most four characters are kept
        // together with their continuation bytes: "2024-05" gives "2024".
        if ((uint8_t(c) & 0xC0) != 0x80 && ++chars > 4)
            break;
        year_.push_back(c);
    }
}

} // namespace orvel::taglib
