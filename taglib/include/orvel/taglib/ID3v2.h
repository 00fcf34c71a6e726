#pragma once
// ID3v2 tag at the start of a file (versions 2.2, 2.3 and 2.4 read; 2.3 written). The reader
// looks at the 17 frames the player shows and reads at most 500 bytes of each frame.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace orvel::taglib {

class Source;

class TID3v2 {
public:
    TID3v2();

    void ResetData();
    // False when the file cannot be opened or holds fewer than 10 bytes; true otherwise, with
    // Exists() telling whether a tag was found.
    bool ReadFromFile(const std::string& fileName);
    bool ReadFromSource(const Source& source);

    bool Exists() const { return exists_; }
    uint8_t Version() const { return version_; }
    // Whole tag in bytes (header and footer included). A tag whose stated size runs past the end
    // of the file is no tag: Exists() false, Size() 0.
    int32_t Size() const { return size_; }
    const std::string& Title() const { return title_; }
    const std::string& Artist() const { return artist_; }
    const std::string& Album() const { return album_; }
    int32_t Track() const { return track_; }
    const std::string& TrackText() const { return trackText_; }
    const std::string& Year() const { return year_; }
    const std::string& Genre() const { return genre_; }
    const std::string& Comment() const { return comment_; }
    const std::string& Composer() const { return composer_; }
    const std::string& Encoder() const { return encoder_; }
    const std::string& Copyright() const { return copyright_; }
    const std::string& Language() const { return language_; }
    const std::string& Link() const { return link_; }
    const std::string& SizeText() const { return sizeText_; }

    void SetTitle(const std::string& value) { title_ = value; }
    void SetArtist(const std::string& value) { artist_ = value; }
    void SetAlbum(const std::string& value) { album_ = value; }
    void SetTrack(uint16_t value) { track_ = value; }
    void SetYear(const std::string& value) { year_ = value; }
    void SetGenre(const std::string& value) { genre_ = value; }
    void SetComment(const std::string& value) { comment_ = value; }
    void SetComposer(const std::string& value) { composer_ = value; }
    void SetEncoder(const std::string& value) { encoder_ = value; }
    void SetCopyright(const std::string& value) { copyright_ = value; }
    void SetLanguage(const std::string& value) { language_ = value; }
    void SetLink(const std::string& value) { link_ = value; }

    // Writes an ID3v2.3 tag from the properties. Text ISO-8859-1 cannot hold is written as UTF-16
    // with a byte-order mark. Frames of an existing 2.3 or 2.4 tag that are not written here
    // (pictures, other comments, private frames...) are carried over. A new tag that fits an
    // existing one of at most 4096 bytes is written in place, padded to the old size; otherwise
    // the file is rebuilt with a tag padded to 4096 bytes.
    bool SaveToFile(const std::string& fileName);
    // Removes the tag; false when the file has none.
    bool RemoveFromFile(const std::string& fileName);

    // The frames SaveToFile writes (without header and padding) when `oldTag` holds the bytes
    // of the file's existing tag (empty when none).
    std::string RenderFrames(std::string_view oldTag) const;

private:
    bool readImpl(const Source& source);

    bool exists_ = false;
    uint8_t version_ = 0;
    int32_t size_ = 0;
    std::string title_, artist_, album_, trackText_, year_, genre_, comment_;
    std::string composer_, encoder_, copyright_, language_, link_, sizeText_;
    int32_t track_ = 0;
};

} // namespace orvel::taglib
