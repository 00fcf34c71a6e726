/*
 * Builds test media on demand, by running FFmpeg, dvdauthor and genisoimage or by writing bytes
 * directly, and caches each file in a versioned build-tree folder that concurrently running test
 * processes share. fixture is the entry point: it checks an in-process map, then takes a per-name
 * file lock, has make write the file under a temporary name and renames it into place. Recipes
 * such as truncated.mp4 and dvd.iso call fixture again for their source. Failures are appended to
 * a log that fixtureLog returns. The image helpers compare decoded frames: referenceFrame extracts
 * one with FFmpeg, the others score differences, luma and saturation, and probeDuration reads a
 * file's length.
 */
#include "VideoFixtures.h"

#include "orvel/testing/TempDir.h"

#include <QColor>

#include <cmath>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <random>
#include <sys/file.h>
#include <unistd.h>

namespace orvel::videotest {

using orvel::testing::run;

namespace {

// Collects the output of failed commands and other failures, returned whole by fixtureLog.
std::string log;

// Fixtures are kept in the build tree and shared by the test processes (ctest runs each test in
// a process of its own, several at once): each is made once, under a lock, into a temporary name
// that is then renamed. Bump the version when a recipe changes.
const std::string& folder() {
    // Made once per process on first use; create_directories leaves an existing folder as it is.
    static const std::string dir = [] {
        const std::string d = std::string(ORVEL_VIDEO_FIXTURES) + "/v1";
        std::filesystem::create_directories(d);
        return d;
    }();
    return dir;
}

std::string inFolder(const std::string& name) {
    return folder() + "/" + name;
}

// A temporary folder for scratch files of this process.
orvel::testing::TempDir& scratch() {
    // One per process, created on first use; referenceFrame writes its PNGs here.
    static orvel::testing::TempDir dir;
    return dir;
}

bool ffmpeg(std::vector<std::string> args, const std::string& out) {
    // -y lets FFmpeg overwrite the output. The output path is appended last, after every input and
    // option.
    std::vector<std::string> argv = {"ffmpeg", "-nostdin", "-loglevel", "error", "-y"};
    argv.insert(argv.end(), args.begin(), args.end());
    argv.push_back(out);
    // Each run gets a 120 s limit. A nonzero exit code logs the output and returns false.
    const auto r = run(argv, std::chrono::seconds(120));
    if (r.exitCode != 0)
        log += "ffmpeg " + out + ": " + r.output + "\n";
    return r.exitCode == 0;
}

const std::vector<std::string> kPicture = {"-f", "lavfi", "-i",
                                           "testsrc=size=320x240:rate=25:duration=3"};
const std::vector<std::string> kTone = {
    "-f", "lavfi", "-i",
    "sine=frequency=440:sample_rate=44100:duration=3,aformat=channel_layouts=stereo"};

std::vector<std::string> join(std::initializer_list<std::vector<std::string>> parts) {
    std::vector<std::string> out;
    for (const auto& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

bool makeDvd(const std::string& dir) {
    const std::string title = dir + "-title.mpg", menu = dir + "-menu.mpg",
                      root = dir + "-root.mpg";
    // Removes the intermediate clips and the XML on every return, including the early failures.
    struct Cleanup {
        std::vector<std::string> files;
        ~Cleanup() {
            for (const auto& f : files)
                std::filesystem::remove(f);
        }
    } cleanup{{title, menu, root, dir + ".xml"}};
    // DVD pictures must have DVD sizes; 352x288 PAL is the smallest.
    auto dvdClip = [&](const std::string& source, double seconds, const std::string& out) {
        // A lavfi picture source plus a 48 kHz tone, encoded with the pal-dvd target at 352x288.
        return ffmpeg({"-f", "lavfi", "-i", source, "-f", "lavfi", "-i",
                       "sine=frequency=440:sample_rate=48000:duration=" + std::to_string(seconds),
                       "-target", "pal-dvd", "-s", "352x288", "-b:v", "800k", "-t",
                       std::to_string(seconds)},
                      out);
    };
    // || stops at the first clip that fails. The title runs 6 s with its time drawn on it, and the
    // two menu clips are plain blue and green.
    if (!dvdClip("testsrc=size=352x288:rate=25:duration=6,drawtext=font=sans:fontsize=40:fontcolor="
                 "white:"
                 "box=1:boxcolor=black:text='%{pts\\:hms}':x=20:y=20",
                 6, title) ||
        !dvdClip("color=c=blue:size=352x288:rate=25:duration=2", 2, menu) ||
        !dvdClip("color=c=green:size=352x288:rate=25:duration=2", 2, root))
        return false;
    const std::string xml = dir + ".xml";
    // The title's chapters start at 0, 2 and 4 s, and first play jumps straight to title 1.
    std::ofstream(xml) << "<dvdauthor dest=\"" << dir << "\">\n"
                       << " <vmgm><fpc>jump title 1;</fpc>\n"
                       << "  <menus><pgc entry=\"title\"><vob file=\"" << menu << "\"/>"
                       << "<post>jump menu 1;</post></pgc></menus>\n </vmgm>\n"
                       << " <titleset>\n"
                       << "  <menus><pgc entry=\"root\"><vob file=\"" << root << "\"/>"
                       << "<post>jump menu 1;</post></pgc></menus>\n"
                       << "  <titles><pgc><vob file=\"" << title
                       << "\" chapters=\"0,0:02,0:04\"/></pgc></titles>\n"
                       << " </titleset>\n</dvdauthor>\n";
    const auto r =
        run({"dvdauthor", "-x", xml}, std::chrono::seconds(120), {{"VIDEO_FORMAT", "PAL"}});
    if (r.exitCode != 0) {
        log += "dvdauthor: " + r.output + "\n";
        return false;
    }
    return true;
}

bool make(const std::string& name, const std::string& out) {
    const std::string h264 = "-c:v libx264 -pix_fmt yuv420p -preset veryfast";
    // Splits on single spaces: "-c:a aac" gives {"-c:a", "aac"}. Two adjacent spaces would give an
    // empty argument, and a trailing space adds nothing.
    auto split = [](const std::string& s) {
        std::vector<std::string> v;
        size_t i = 0;
        while (i < s.size()) {
            const size_t j = s.find(' ', i);
            v.push_back(s.substr(i, j - i));
            if (j == std::string::npos)
                break;
            i = j + 1;
        }
        return v;
    };
    if (name == "tone.wav")
        return ffmpeg({"-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100:duration=1"},
                      out);
    // kPicture and kTone both last 3 s, so the files that combine them last 3 s.
    if (name == "h264.mp4")
        return ffmpeg(join({kPicture, kTone, split(h264 + " -c:a aac -b:a 128k")}), out);
    if (name == "vp9.webm")
        return ffmpeg(
            join({kPicture, kTone,
                  split("-c:v libvpx-vp9 -deadline realtime -cpu-used 8 -b:v 300k -c:a libopus")}),
            out);
    if (name == "mpeg4.avi")
        return ffmpeg(join({kPicture, kTone, split("-c:v mpeg4 -q:v 4 -c:a libmp3lame -b:a 128k")}),
                      out);
    if (name == "mpeg2.mpg")
        return ffmpeg(join({kPicture, kTone, split("-c:v mpeg2video -q:v 4 -c:a mp2 -f mpeg")}),
                      out);
    if (name == "pcm16.avi")
        return ffmpeg(join({kPicture, kTone, split("-c:v mpeg4 -q:v 6 -c:a pcm_s16le -ac 2")}),
                      out);
    if (name == "pcm24.mkv")
        return ffmpeg(join({kPicture, kTone, split("-c:v mpeg4 -q:v 6 -c:a pcm_s24le -ac 2")}),
                      out);
    if (name == "mono.mp4")
        return ffmpeg(join({kPicture, kTone, split(h264 + " -c:a aac -ac 1")}), out);
    // Picture only, 2 s, with no audio stream.
    if (name == "picture.mp4")
        return ffmpeg({"-f", "lavfi", "-i", "testsrc=size=320x240:rate=25:duration=2", "-c:v",
                       "libx264", "-pix_fmt", "yuv420p", "-preset", "veryfast"},
                      out);
    // Over 4 s, the first 20 ms of each second is white, and each second opens with a 10 ms, 1 kHz
    // burst at 0.8.
    if (name == "sync.mp4")
        return ffmpeg(
            {"-f", "lavfi", "-i",
             "color=c=black:size=320x240:rate=25:duration=4,"
             "drawbox=enable='lt(mod(t\\,1)\\,0.02)':color=white:t=fill",
             "-f", "lavfi", "-i",
             "aevalsrc='if(lt(mod(t\\,1)\\,0.01)\\,0.8*sin(2*PI*1000*t)\\,0)':s=44100:d=4", "-c:v",
             "libx264", "-pix_fmt", "yuv420p", "-preset", "veryfast", "-c:a", "aac", "-b:a",
             "128k"},
            out);
    // A large GOP and scenecut=0 keep the encoder from adding key frames, so 0 and 2.96 s are the
    // only ones. CRF 12 keeps the burned-in time sharp for pixel comparison.
    if (name == "seek.mp4")
        return ffmpeg(
            {"-f",
             "lavfi",
             "-i",
             "color=c=gray:size=320x240:rate=25:duration=5,"
             "drawtext=font=sans:fontsize=48:fontcolor=white:text='%{pts\\:hms}':x=10:y=90",
             "-f",
             "lavfi",
             "-i",
             "sine=frequency=440:sample_rate=44100:duration=5",
             "-c:v",
             "libx264",
             "-pix_fmt",
             "yuv420p",
             "-preset",
             "veryfast",
             "-crf",
             "12",
             "-g",
             "1000",
             "-x264-params",
             "scenecut=0",
             "-force_key_frames",
             "0,2.96",
             "-c:a",
             "aac"},
            out);
    if (name == "red.mp4" || name == "blue.mp4")
        return ffmpeg({"-f", "lavfi", "-i",
                       std::string("color=c=") + (name == "red.mp4" ? "red" : "blue") +
                           ":size=320x240:rate=25:duration=2",
                       "-f", "lavfi", "-i", "sine=frequency=440:sample_rate=44100:duration=2",
                       "-c:v", "libx264", "-pix_fmt", "yuv420p", "-preset", "veryfast", "-c:a",
                       "aac"},
                      out);
    if (name == "grey.mp4")
        return ffmpeg({"-f", "lavfi", "-i",
                       "color=c=0x808080:size=320x240:rate=25:duration=3,"
                       "drawbox=x=0:y=0:w=320:h=60:color=0xC04040:t=fill",
                       "-c:v", "libx264", "-pix_fmt", "yuv420p", "-preset", "veryfast", "-crf",
                       "10"},
                      out);
    // +faststart puts the index at the front, so a cut-off copy can still be opened.
    if (name == "faststart.mp4")
        return ffmpeg(join({kPicture, kTone, split(h264 + " -c:a aac -movflags +faststart")}), out);
    // Written from the first 40% of faststart.mp4's bytes. fixture is re-entered here, which the
    // recursive mutex permits.
    if (name == "truncated.mp4") {
        const std::string whole = fixture("faststart.mp4");
        if (whole.empty())
            return false;
        const std::string bytes = orvel::testing::readFile(whole);
        std::ofstream(out, std::ios::binary)
            .write(bytes.data(), static_cast<std::streamsize>(bytes.size() * 4 / 10));
        return true;
    }
    // An empty file.
    if (name == "zero.mp4") {
        std::ofstream(out, std::ios::binary);
        return true;
    }
    if (name == "garbage.avi") {
        // A fixed seed makes the 64 KiB of pseudo-random bytes the same on every run.
        std::mt19937 rng(14);
        std::string bytes(64 * 1024, '\0');
        for (char& c : bytes)
            c = static_cast<char>(rng());
        std::ofstream(out, std::ios::binary)
            .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return true;
    }
    // The header claims a 60000x60000 picture, but only 4096 bytes of frame data follow.
    if (name == "huge.y4m") {
        std::ofstream(out, std::ios::binary)
            << "YUV4MPEG2 W60000 H60000 F25:1 Ip A1:1 C420jpeg\nFRAME\n"
            << std::string(4096, '\x80');
        return true;
    }
    if (name == "unknown.avi") {
        // An MPEG-4 AVI whose codec tags are then changed to one no decoder knows.
        if (!ffmpeg(
                {"-f", "lavfi", "-i", "testsrc=size=320x240:rate=25:duration=1", "-c:v", "mpeg4"},
                out))
            return false;
        std::string bytes = orvel::testing::readFile(out);
        // Each replacement leaves ZZZZ at `at`, so the next search from there moves on to the next
        // FMP4.
        for (size_t at = bytes.find("FMP4"); at != std::string::npos; at = bytes.find("FMP4", at))
            bytes.replace(at, 4, "ZZZZ");
        std::ofstream(out, std::ios::binary | std::ios::trunc)
            .write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        return true;
    }
    // The DVD is a directory, which is why fixture removes temporaries with remove_all.
    if (name == "dvd")
        return makeDvd(out);
    // Needs the dvd fixture first; an empty path means it could not be made.
    if (name == "dvd.iso") {
        const std::string dvd = fixture("dvd");
        if (dvd.empty())
            return false;
        const auto r = run({"genisoimage", "-dvd-video", "-quiet", "-V", "ORVEL", "-o", out, dvd},
                           std::chrono::seconds(120));
        if (r.exitCode != 0)
            log += "genisoimage: " + r.output + "\n";
        return r.exitCode == 0;
    }
    // Names without a recipe are logged and fail.
    log += "unknown fixture " + name + "\n";
    return false;
}

} // namespace

std::string fixture(const std::string& name) {
    // Results are cached for the process, including an empty string for a failure, so a failed
    // fixture is not retried.
    static std::map<std::string, std::string> made;
    // Recursive so that make can call fixture again for a source fixture while this call holds the
    // lock.
    std::lock_guard<std::recursive_mutex> lock([]() -> std::recursive_mutex& {
        static std::recursive_mutex m;
        return m;
    }());
    if (auto it = made.find(name); it != made.end())
        return it->second;
    const std::string path = inFolder(name);
    std::string result;
    // An existing file is taken as finished, because fixture only places files there by rename.
    if (std::filesystem::exists(path)) {
        result = path;
    } else {
        // Other test processes may be making it too: one at a time, the first one wins.
        const int fd =
            ::open((folder() + "/.lock-" + name).c_str(), O_CREAT | O_RDWR | O_CLOEXEC, 0600);
        if (fd >= 0)
            ::flock(fd, LOCK_EX);
        // Checked again under the lock, because another process may have finished it while this
        // one waited.
        if (std::filesystem::exists(path)) {
            result = path;
        } else {
            // The process id keeps temporary names distinct between processes.
            const std::string temp = inFolder(".making-" + std::to_string(::getpid()) + "-" + name);
            // remove_all clears leftovers of an earlier attempt, whether a file or a DVD
            // directory.
            std::filesystem::remove_all(temp);
            if (make(name, temp)) {
                std::error_code ec;
                // Renaming within the same folder moves a complete file or directory into place in
                // one step, so other processes never see a partial fixture.
                std::filesystem::rename(temp, path, ec);
                if (!ec)
                    result = path;
                else
                    log += "rename " + name + ": " + ec.message() + "\n";
            }
            // Removes the temporary if make failed or the rename did not happen.
            std::filesystem::remove_all(temp);
        }
        // Closing the descriptor releases the flock.
        if (fd >= 0)
            ::close(fd);
    }
    made[name] = result;
    return result;
}

std::string fixtureLog() {
    return log;
}

QImage referenceFrame(const std::string& file, double seconds) {
    // The name combines the time in milliseconds and a hash of the path, so different files and
    // times get different PNGs.
    const std::string out =
        scratch().file("ref-" + std::to_string(std::lround(seconds * 1000)) + "-" +
                       std::to_string(std::hash<std::string>{}(file)) + ".png");
    char t[32];
    // Example: 2.96 becomes "2.960", and the filter selects t >= 2.959, the first frame at or
    // after that time.
    std::snprintf(t, sizeof t, "%.3f", seconds);
    // The frame shown at `seconds`: decode from the start and take the one whose time it is.
    if (!ffmpeg(
            {"-i", file, "-vf", std::string("select='gte(t\\,") + t + "-0.001)'", "-frames:v", "1"},
            out))
        return {};
    // A failed decode returns a null QImage; otherwise the frame is converted to RGB32.
    return QImage(QString::fromStdString(out)).convertToFormat(QImage::Format_RGB32);
}

double meanDifference(const QImage& a, const QImage& b) {
    // Different sizes or a null image score 255, the largest possible mean.
    if (a.size() != b.size() || a.isNull())
        return 255;
    double sum = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            sum += std::abs(qRed(p) - qRed(q)) + std::abs(qGreen(p) - qGreen(q)) +
                   std::abs(qBlue(p) - qBlue(q));
        }
    // Mean absolute difference per colour channel, from 0 to 255.
    return sum / (3.0 * a.width() * a.height());
}

double differingShare(const QImage& a, const QImage& b, int threshold) {
    if (a.size() != b.size() || a.isNull())
        return 1;
    long n = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            // A pixel counts when any one channel differs by more than threshold. The result is
            // the share of such pixels, from 0 to 1.
            if (std::abs(qRed(p) - qRed(q)) > threshold ||
                std::abs(qGreen(p) - qGreen(q)) > threshold ||
                std::abs(qBlue(p) - qBlue(q)) > threshold)
                ++n;
        }
    return static_cast<double>(n) / (static_cast<double>(a.width()) * a.height());
}

double meanLuma(const QImage& image) {
    double sum = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            sum += qGray(image.pixel(x, y));
    // A null image has no pixels, so the loops do nothing and 0 is returned instead of dividing by
    // zero.
    return image.isNull() ? 0 : sum / (static_cast<double>(image.width()) * image.height());
}

double meanSaturation(const QImage& image) {
    double sum = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QRgb p = image.pixel(x, y);
            // Per-pixel spread between the largest and smallest channel: 0 for grey, 255 for a
            // pure primary.
            sum +=
                std::max({qRed(p), qGreen(p), qBlue(p)}) - std::min({qRed(p), qGreen(p), qBlue(p)});
        }
    return image.isNull() ? 0 : sum / (static_cast<double>(image.width()) * image.height());
}

double probeDuration(const std::string& file) {
    // Prints only the duration value, in seconds.
    const auto r = run({"ffprobe", "-v", "error", "-show_entries", "format=duration", "-of",
                        "default=noprint_wrappers=1:nokey=1", file},
                       std::chrono::seconds(30));
    // -1 signals failure, whether ffprobe exits nonzero or its output is not a number.
    if (r.exitCode != 0)
        return -1;
    try {
        return std::stod(r.output);
    } catch (...) {
        return -1;
    }
}

} // namespace orvel::videotest
