#pragma once
// Video fixtures, made by ffmpeg (and dvdauthor, genisoimage) the first time a test asks for one
// and kept for the rest of the test binary. Small: a few seconds at 320x240.
#include "orvel/audio.h"
#include "orvel/testing/Process.h"

#include <QImage>

#include <cstdint>
#include <string>
#include <vector>

namespace orvel::videotest {

// The path of a fixture, made on first use; empty when it cannot be made (the test then fails
// with the tool's output, see fixtureLog()).
//   h264.mp4        H.264 + AAC, testsrc picture, 440 Hz tone, 3 s, 25 fps
//   vp9.webm        VP9 + Opus, same content
//   mpeg4.avi       MPEG-4 part 2 + MP3
//   mpeg2.mpg       MPEG-2 + MP2 program stream
//   pcm16.avi       MPEG-4 + 16-bit PCM (sound bit-exact through the pipeline)
//   pcm24.mkv       MPEG-4 + 24-bit PCM
//   mono.mp4        H.264 + mono AAC
//   picture.mp4     H.264 only, 2 s
//   sync.mp4        black with a white frame at every whole second and a 10 ms 1 kHz click at
//                   the same instants, 4 s
//   seek.mp4        its time burned in, key frames only at 0 s and 2.96 s, 5 s
//   red.mp4, blue.mp4  plain colour, 2 s, with sound
//   grey.mp4        mid grey with a colour bar, 3 s (colour controls)
//   faststart.mp4   h264.mp4 with its index first; truncated.mp4: its first 40 %
//   zero.mp4        empty; garbage.avi: random bytes; huge.y4m: a 60000x60000 header;
//   unknown.avi     a picture stream of a codec FFmpeg does not know (fourcc ZZZZ), no sound
//   dvd             a DVD folder (VIDEO_TS): a title menu (blue) and a root menu (green), each
//                   looping, and one title of three 2-second chapters with its time burned in,
//                   which the disc starts with; dvd.iso: the same as an image
std::string fixture(const std::string& name);
std::string fixtureLog();

// A reference picture of `file` at `seconds`, decoded by ffmpeg.
QImage referenceFrame(const std::string& file, double seconds);
// Mean absolute difference per channel (0..255) of two pictures of the same size, and the share
// of pixels differing by more than `threshold` in some channel.
double meanDifference(const QImage& a, const QImage& b);
double differingShare(const QImage& a, const QImage& b, int threshold);
// Mean brightness (0..255) and mean saturation (max - min of the channels, 0..255).
double meanLuma(const QImage& image);
double meanSaturation(const QImage& image);

// Picture duration reported by ffprobe, seconds; -1 when it cannot read the file.
double probeDuration(const std::string& file);

} // namespace orvel::videotest
