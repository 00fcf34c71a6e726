#pragma once
// The player's one-stop reader of media information: runs the MPEG, Ogg Vorbis, WMA and WAV
// readers on a file (whatever its extension) and answers whether it is a media file it knows,
// its artist and title, its length and a one-line display title. All text is UTF-8.
//
// One instance serves one thread; it may be reused for any number of files, and each read
// replaces everything the previous one found.
#include <memory>
#include <string>

namespace orvel::taglib {

class TMPEGaudio;
class TOggVorbis;
class TWMAfile;
class TWAVfile;
class FileSource;

class TTagInfo {
public:
    TTagInfo();
    ~TTagInfo();
    TTagInfo(const TTagInfo&) = delete;
    TTagInfo& operator=(const TTagInfo&) = delete;

    // False only when the file does not exist; otherwise remembers the name, runs every reader
    // and returns true (also for files no reader understands).
    bool ReadFromFile(const std::string& fileName);
    // The MPEG, Ogg, WMA or WAV reader found its format valid.
    bool Valid() const;
    // Whole seconds (halves to the even neighbour) by the first valid reader; -1 when none is.
    int Length() const;
    // The tag's title; the file name without folder and extension when no tag applies.
    std::string Title() const;
    // The tag's artist; `artist` unchanged when no source applies.
    std::string Artist(const std::string& artist) const;
    std::string DisplayTitle() const;
    // "" for negative values, else minutes and seconds as "%.2d:%.2d" (minutes not wrapped).
    static std::string FormatLength(int seconds);

    const std::string& FileName() const { return fileName_; }
    const TMPEGaudio& MPEG() const { return *mpeg_; }
    const TOggVorbis& Ogg() const { return *ogg_; }
    const TWMAfile& WMA() const { return *wma_; }
    const TWAVfile& WAV() const { return *wav_; }

private:
    std::string baseName() const;

    std::string fileName_;
    std::unique_ptr<TMPEGaudio> mpeg_;
    std::unique_ptr<TOggVorbis> ogg_;
    std::unique_ptr<TWMAfile> wma_;
    std::unique_ptr<TWAVfile> wav_;
    std::unique_ptr<FileSource> file_; // kept, so its read buffers serve file after file
};

} // namespace orvel::taglib
