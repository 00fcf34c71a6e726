#pragma once
// ID3v1 / ID3v1.1 tag at the end of an MPEG audio file, with the Lyrics3 version 2 block that
// may stand just before it. Reads, and writes or removes both (the tag editor's "ID3V1" page).
#include <cstdint>
#include <string>

namespace orvel::taglib {

class Source;

class TID3v1 {
public:
    TID3v1();

    void ResetData();
    // False when the file cannot be opened or read; the properties keep what was read so far.
    bool ReadFromFile(const std::string& fileName, bool readLyrics3 = true);
    bool ReadFromSource(const Source& source, bool readLyrics3 = true);

    bool Exists() const { return exists_; }
    uint8_t Version() const { return version_; } // 1: ID3v1.0, 2: ID3v1.1 (track present)
    // Text of the tag, or of the Lyrics3 extended field when there is one (so it may pass 30
    // characters); trailing blanks removed.
    const std::string& Title() const { return title_; }
    const std::string& Artist() const { return artist_; }
    const std::string& Album() const { return album_; }
    const std::string& Comment() const { return comment_; }
    const std::string& Year() const { return year_; }
    uint8_t Track() const { return track_; }
    uint8_t Genre() const { return genre_; } // 255 when none
    std::string GenreText() const;           // the genre's name, empty when outside the list
    bool HasLyrics3() const { return hasLyrics3_; }
    int32_t Lyrics3Size() const { return lyrics3Size_; } // as the block's footer states
    const std::string& Lyrics() const { return lyrics_; }
    const std::string& Author() const { return author_; }
    const std::string& ImageLink() const { return imageLink_; }
    // Bytes the tag and the Lyrics3 block occupy at the end of the file.
    int32_t Size() const;

    // Setters for writing. Trailing blanks are removed; a text of 31 characters or more is also
    // kept as the Lyrics3 extended value. The year keeps its first 4 characters.
    void SetTitle(const std::string& value);
    void SetArtist(const std::string& value);
    void SetAlbum(const std::string& value);
    void SetComment(const std::string& value);
    void SetYear(const std::string& value);
    void SetTrack(uint8_t value) { track_ = value; }
    void SetGenre(uint8_t value) { genre_ = value; }
    void SetLyrics(const std::string& value) { lyrics_ = value; }
    void SetAuthor(const std::string& value) { author_ = value; }
    void SetImageLink(const std::string& value) { imageLink_ = value; }

    // Appends the Lyrics3 block (when wanted and there is something to hold) and the 128-byte
    // tag to the file. Text is written as ISO-8859-1; characters it cannot hold become "?".
    bool WriteToFile(const std::string& fileName, bool writeLyrics3 = true);
    // Cuts the file's ID3v1 tag and Lyrics3 block off; with `writeAgain` appends the new ones.
    bool RemoveFromFile(const std::string& fileName, bool writeAgain = false);
    // Replaces the file's ID3v1 tag and Lyrics3 block with the properties.
    bool SaveToFile(const std::string& fileName);

    // The bytes WriteToFile appends: the Lyrics3 block (when written) and the tag.
    std::string RenderTail(bool writeLyrics3);

private:
    bool readImpl(const Source& source, bool readLyrics3);
    void readLyrics3Fields(const std::string& block);
    bool rewriteTail(const std::string& fileName, bool cutOld, bool appendNew, bool writeLyrics3);

    bool exists_ = false;
    uint8_t version_ = 1;
    std::string title_, artist_, album_, comment_, year_;
    std::string extTitle_, extArtist_, extAlbum_, extComment_;
    uint8_t track_ = 0;
    uint8_t genre_ = 255;
    bool hasLyrics3_ = false;
    int32_t lyrics3Size_ = 0;
    std::string lyrics_, author_, imageLink_;
};

} // namespace orvel::taglib
