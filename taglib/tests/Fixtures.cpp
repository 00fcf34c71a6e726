/*
 * Builds test inputs in two ways. Some helpers run external tools (python3 with mutagen, and
 * ffmpeg) under a 60-second limit and check their exit codes. Others assemble ID3v1, ID3v2,
 * Lyrics3 and MPEG byte strings by hand, so tests can place exact bytes. The byte builders rely on
 * callers to give sizes that fit their fields.
 */
#include "Fixtures.h"

#include "orvel/testing/Process.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace orvel::taglib::test {

std::string mutagen(const std::string& script, const std::vector<std::string>& args) {
    // Debian's python3 has python3-mutagen; a python3 earlier on PATH may not.
    const std::string python =
        std::filesystem::exists("/usr/bin/python3") ? "/usr/bin/python3" : "python3";
    // mutagen and sys are imported ahead of the script; with python's -c, the extra args become
    // sys.argv[1:].
    std::vector<std::string> argv = {python, "-c", "import mutagen, sys\n" + script};
    argv.insert(argv.end(), args.begin(), args.end());
    const auto result = testing::run(argv, std::chrono::seconds(60));
    // This check is non-fatal, so the output is still returned after a failed run for the caller
    // to inspect.
    EXPECT_EQ(result.exitCode, 0) << result.output;
    return result.output;
}

void ffmpeg(const std::vector<std::string>& args) {
    std::vector<std::string> argv = {"ffmpeg", "-nostdin", "-y", "-loglevel", "error"};
    argv.insert(argv.end(), args.begin(), args.end());
    const auto result = testing::run(argv, std::chrono::seconds(60));
    // A fatal gtest assertion in a helper ends only this helper; the calling test keeps running
    // with the failure recorded.
    ASSERT_EQ(result.exitCode, 0) << result.output;
}

std::string tinytag(const std::string& name) {
    return testing::testData("third_party/tinytag/" + name).string();
}

namespace {
void putBe32(std::string& out, uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8)
        out.push_back(char(v >> shift));
}
// Seven bits per byte, high bits first: 200 becomes 00 00 01 48.
void putSynchsafe(std::string& out, uint32_t v) {
    for (int shift = 21; shift >= 0; shift -= 7)
        out.push_back(char(v >> shift & 0x7F));
}
} // namespace

// The ten-byte header is "ID3", the major version, revision 0, the flags, then the synchsafe size
// of the frames only; no footer is added or counted.
std::string id3v2Tag(int version, const std::string& frames, uint8_t flags) {
    std::string out = "ID3";
    out.push_back(char(version));
    out.push_back(0);
    out.push_back(char(flags));
    putSynchsafe(out, uint32_t(frames.size()));
    return out + frames;
}

std::string id3v2Frame(int version, const std::string& id, const std::string& data,
                       uint16_t flags) {
    std::string out = id;
    // Version 2 frames carry a three-byte big-endian size and no flags; the caller supplies the
    // three-character ID.
    if (version == 2) {
        out.push_back(char(data.size() >> 16));
        out.push_back(char(data.size() >> 8));
        out.push_back(char(data.size()));
        return out + data;
    }
    if (version == 4)
        putSynchsafe(out, uint32_t(data.size()));
    else
        putBe32(out, uint32_t(data.size()));
    out.push_back(char(flags >> 8));
    out.push_back(char(flags));
    return out + data;
}

std::string id3v1Tag(const std::string& title, const std::string& artist, const std::string& album,
                     const std::string& year, const std::string& comment30, uint8_t genre) {
    // Longer text is cut to n bytes and shorter text is padded with zero bytes, so the tag is
    // always 3+30+30+30+4+30+1 = 128 bytes.
    auto fixed = [](std::string s, size_t n) {
        s.resize(n, '\0');
        return s;
    };
    return "TAG" + fixed(title, 30) + fixed(artist, 30) + fixed(album, 30) + fixed(year, 4) +
           fixed(comment30, 30) + char(genre);
}

std::string lyrics3Block(const std::vector<std::pair<std::string, std::string>>& fields) {
    std::string block = "LYRICSBEGIN";
    for (const auto& [id, value] : fields) {
        char size[8];
        // Each field is its ID, a five-digit value size, then the value: ("ETT","Alone") gives
        // "ETT00005Alone".
        std::snprintf(size, sizeof size, "%05zu", value.size());
        block += id + size + value;
    }
    char size[8];
    // The footer size counts from LYRICSBEGIN through the last field: with that one field it is 11
    // + 13 = 24, giving "000024LYRICS200".
    std::snprintf(size, sizeof size, "%06zu", block.size());
    return block + size + "LYRICS200";
}

std::string mpegFrames(const std::string& header, size_t frameLength, size_t bytes,
                       uint32_t xingFrames, size_t xingOffset) {
    // frameLength must be at least header.size(); the rest of each frame is zero bytes.
    std::string frame = header + std::string(frameLength - header.size(), '\0');
    // Some audio bytes, so that frames do not look empty.
    for (size_t i = 16; i < frame.size(); i += 7)
        frame[i] = char(0x55);
    std::string out;
    out.reserve(bytes);
    // Only whole frames are repeated and the remainder is zero-filled: 20000 bytes of 417-byte
    // frames are 47 frames (19599 bytes) plus 401 zeros.
    while (out.size() + frame.size() <= bytes)
        out += frame;
    out.append(bytes - out.size(), '\0');
    // The 16-byte Xing record (tag, flags 0x0F, frame count, byte count) overwrites the first
    // frame at xingOffset. It is written only when the output extends beyond xingOffset + 16.
    if (xingFrames > 0 && out.size() > xingOffset + 16) {
        std::string xing = "Xing";
        putBe32(xing, 0x0F);
        putBe32(xing, xingFrames);
        putBe32(xing, uint32_t(bytes));
        out.replace(xingOffset, xing.size(), xing);
    }
    return out;
}

std::string mp3Audio(size_t bytes) {
    // 144 × 128000 / 44100 is 417.96, so frames with the padding bit clear are 417 bytes.
    return mpegFrames(std::string("\xFF\xFB\x90\x00", 4), 417, bytes);
}

} // namespace orvel::taglib::test
