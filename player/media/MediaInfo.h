#pragma once
// The answers the player reads about a media file, behind small interfaces so that the playlist
// and the engine can be built and tested without the tag library or the companion library.
#include <memory>
#include <string>

namespace orvel::media {

// One reader of artist, title and length, used for one file at a time. Instances are not shared
// between threads: each thread (the window thread, the playlist loader's pass) makes its own.
class TagReader {
public:
    virtual ~TagReader() = default;
    // Reads the file's tags and headers; false only when the file does not exist.
    virtual bool ReadFromFile(const std::string& path) = 0;
    // True when a reader recognised the file's format.
    virtual bool Valid() const = 0;
    // Length in whole seconds, -1 when no reader recognised the file.
    virtual int Length() const = 0;
    // The tag's title; the file name without folder and extension when there is no tag.
    virtual std::string Title() const = 0;
    // The tag's artist, or `fallback` unchanged when no source applies.
    virtual std::string Artist(const std::string& fallback) const = 0;
    // The one-line description ("Artist - Title(03:26)").
    virtual std::string DisplayTitle() const = 0;
};

// Length of a video file as the companion library's file information reports it: whole seconds
// (rounded, halves to even), negative when the file cannot be opened. Called from the window
// thread and from the playlist loader's thread, possibly at the same time: implementations must
// be safe to call from several threads.
class VideoLengthReader {
public:
    virtual ~VideoLengthReader() = default;
    virtual int VideoLength(const std::string& path) = 0;
};

// Where the playlist gets its readers. Either part may be missing: without tag readers audio
// rows keep their titles; without the video reader video lengths stay unknown.
class MediaInfoSource {
public:
    virtual ~MediaInfoSource() = default;
    // A fresh tag reader (nullptr when none is available). Called from any thread.
    virtual std::unique_ptr<TagReader> NewTagReader() = 0;
    // nullptr when no video information is available.
    virtual VideoLengthReader* Video() = 0;
};

#ifdef ORVEL_HAVE_TAGLIB
// The production tag reader over the tag library's TTagInfo.
std::unique_ptr<TagReader> NewTagInfoReader();
#endif

} // namespace orvel::media
