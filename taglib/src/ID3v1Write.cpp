// Writing and removing the ID3v1 tag and its Lyrics3 block. Every change rebuilds the file
// beside the original and renames it over it, so the audio is never lost half-way.
#include "FileRewrite.h"
#include "orvel/taglib/ID3v1.h"
#include "orvel/taglib/Source.h"
#include "Text.h"

#include <cstdio>

namespace orvel::taglib {
namespace {

std::string latin1(std::string_view utf8) {
    std::string out;
    text::utf8ToLatin1(utf8, out);
    return out;
}

// A fixed-size field: cut to `width` bytes, padded with zero bytes.
void putFixed(std::string& out, std::string_view value, size_t width) {
    // Example: "Hi " with width 30 gives "Hi" and 28 zero bytes; longer values are cut at 30 bytes
    // after conversion.
    const std::string bytes = latin1(text::trimRight(value));
    out.append(bytes.substr(0, width));
    out.append(width - std::min(width, bytes.size()), '\0');
}

void putLyricsField(std::string& block, const char* id, std::string_view value) {
    std::string bytes = latin1(text::trim(value));
    if (bytes.empty())
        return;
    // The length is written as five digits, so 99999 is the largest field that fits.
    if (bytes.size() > 99999)
        bytes.resize(99999);
    char size[8];
    std::snprintf(size, sizeof size, "%05zu", bytes.size());
    block.append(id).append(size).append(bytes);
}

} // namespace

std::string TID3v1::RenderTail(bool writeLyrics3) {
    std::string out;
    const bool lyricsPart = !lyrics_.empty() || !author_.empty() || !imageLink_.empty();
    const bool anyField = lyricsPart || !extArtist_.empty() || !extAlbum_.empty() ||
                          !extComment_.empty() || !extTitle_.empty();
    // anyField is true whenever lyricsPart is, so a block is written only when lyrics, author or
    // image link are present. Extended texts alone go only into the tag, where they are cut.
    if (writeLyrics3 && lyricsPart && anyField) {
        std::string block = "LYRICSBEGIN";
        block += lyrics_.empty() ? "IND0000200" : "IND0000210";
        putLyricsField(block, "EAL", extAlbum_);
        putLyricsField(block, "EAR", extArtist_);
        putLyricsField(block, "ETT", extTitle_);
        putLyricsField(block, "INF", extComment_);
        putLyricsField(block, "AUT", author_);
        putLyricsField(block, "LYR", lyrics_);
        putLyricsField(block, "IMG", imageLink_);
        char size[8];
        // The size digits count the block from LYRICSBEGIN to its last field but not the 15-byte
        // footer, matching what readImpl expects.
        std::snprintf(size, sizeof size, "%06zu", block.size());
        out = block + size + "LYRICS200";
        hasLyrics3_ = true;
        lyrics3Size_ = int32_t(block.size());
    }
    // 3 + 30 + 30 + 30 + 4 + 30 + 1 bytes make up the 128-byte tag.
    std::string tag = "TAG";
    putFixed(tag, title_, 30);
    putFixed(tag, artist_, 30);
    putFixed(tag, album_, 30);
    const std::string year = latin1(year_).substr(0, 4);
    tag += year;
    tag.append(4 - year.size(), '\0');
    putFixed(tag, comment_, 30);
    if (track_ != 0) {
        // A track turns the comment's last two bytes into a zero byte and the track number, the
        // ID3v1.1 layout readImpl recognises.
        tag[125] = '\0';
        tag[126] = char(track_);
    }
    tag.push_back(char(genre_));
    return out + tag;
}

bool TID3v1::rewriteTail(const std::string& fileName, bool cutOld, bool appendNew,
                         bool writeLyrics3) {
    try {
        FileSource file;
        if (!file.open(fileName))
            return false;
        // keep is the number of leading bytes that survive. Cutting subtracts the old tag and
        // Lyrics3 sizes, which a second reader measures.
        uint64_t keep = file.size();
        if (cutOld) {
            // Only where the old tag and block lie is taken from the file; the properties stay.
            TID3v1 old;
            if (!old.ReadFromSource(file, false))
                return false;
            keep -= uint64_t(old.Size());
        }
        if (!appendNew && keep == file.size()) {
            exists_ = hasLyrics3_ = false;
            lyrics3Size_ = 0;
            return true; // nothing to cut
        }
        // Closed before the rewrite replaces the file under it.
        file.close();
        // RenderTail sets the Lyrics3 state when it writes a block, so that state is cleared first
        // and restored if the rewrite fails.
        const bool hadLyrics3 = hasLyrics3_;
        const int32_t hadLyrics3Size = lyrics3Size_;
        hasLyrics3_ = false;
        lyrics3Size_ = 0;
        const std::string tail = appendNew ? RenderTail(writeLyrics3) : std::string();
        if (!detail::rewriteFile(fileName, 0, keep, {}, tail)) {
            hasLyrics3_ = hadLyrics3;
            lyrics3Size_ = hadLyrics3Size;
            return false;
        }
        exists_ = appendNew;
        return true;
    } catch (...) {
        return false;
    }
}

bool TID3v1::WriteToFile(const std::string& fileName, bool writeLyrics3) {
    return rewriteTail(fileName, false, true, writeLyrics3);
}

bool TID3v1::RemoveFromFile(const std::string& fileName, bool writeAgain) {
    return rewriteTail(fileName, true, writeAgain, true);
}

bool TID3v1::SaveToFile(const std::string& fileName) {
    return rewriteTail(fileName, true, true, true);
}

} // namespace orvel::taglib
