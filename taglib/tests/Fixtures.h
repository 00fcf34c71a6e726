#pragma once
// Fixture makers of the tag library's tests: hand-built tags and MPEG streams for exact cases,
// and real files made by ffmpeg and tagged by python3-mutagen, which also serves as the
// independent reader of what the writers produce.
#include "orvel/testing/TempDir.h"

#include <cstdint>
#include <string>
#include <vector>

namespace orvel::taglib::test {

// Runs a python3-mutagen script with `args` (sys.argv[1:]); fails the test on an error and
// returns what it printed.
std::string mutagen(const std::string& script, const std::vector<std::string>& args = {});

// Runs ffmpeg with `args` (after -y -loglevel error); fails the test on an error.
void ffmpeg(const std::vector<std::string>& args);

// A third-party fixture file of testdata/third_party/tinytag.
std::string tinytag(const std::string& name);

// An ID3v2 tag of `version` (2, 3 or 4) holding `frames` (bytes after the header).
std::string id3v2Tag(int version, const std::string& frames, uint8_t flags = 0);
// One frame: ID, size (synchsafe for version 4), flags, data.
std::string id3v2Frame(int version, const std::string& id, const std::string& data,
                       uint16_t flags = 0);
// A 128-byte ID3v1 tag.
std::string id3v1Tag(const std::string& title, const std::string& artist, const std::string& album,
                     const std::string& year, const std::string& comment30, uint8_t genre);
// A Lyrics3 v2 block with its footer from field (ID, value) pairs.
std::string lyrics3Block(const std::vector<std::pair<std::string, std::string>>& fields);

// `bytes` bytes of MPEG audio frames with the 4-byte `header` (padding bit clear), each
// `frameLength` long, the first one optionally carrying a Xing header of `xingFrames` frames
// at `xingOffset`.
std::string mpegFrames(const std::string& header, size_t frameLength, size_t bytes,
                       uint32_t xingFrames = 0, size_t xingOffset = 36);

// MPEG 1 Layer III, 128 kbit/s, 44100 Hz, stereo: 417-byte frames.
std::string mp3Audio(size_t bytes);

} // namespace orvel::taglib::test
