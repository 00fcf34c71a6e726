// CD audio tracks: the disc's table of contents through libcdio, the samples through FFmpeg's
// libcdio input device (libavdevice), which reads the whole disc as one stream of sectors; a
// track is the window of sectors between its start and its last sector.
//
// libavdevice is loaded when the first track is opened: it brings some fifty libraries with it
// (X11, PulseAudio, JACK, ...), which a player that never touches a CD should not pay for.
#include "CdLocation.h"
#include "Source.h"

extern "C" {
#include <cdio/cdio.h>
#include <cdio/logging.h>
#include <libavdevice/version_major.h>
#include <libavformat/avformat.h>
}

#include <dlfcn.h>
#include <mutex>
#include <sys/stat.h>
#include <vector>

namespace orvel::audio {

namespace {

constexpr int64_t kSectorBytes = 2352; // one sector of CD audio: 1/75 s
constexpr int64_t kSectorFrames = kSectorBytes / 4;

void quietCdio(cdio_log_level_t, const char*) {} // a library does not print

// Loads libavdevice and registers its devices with libavformat; false when it is missing.
bool setUpOnce() {
    static std::once_flag once;
    static bool ready = false;
    std::call_once(once, [] {
        cdio_log_set_handler(quietCdio);
        const std::string name = "libavdevice.so." + std::to_string(LIBAVDEVICE_VERSION_MAJOR);
        void* lib = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL); // kept for the process's life
        auto* registerAll =
            lib ? reinterpret_cast<void (*)()>(dlsym(lib, "avdevice_register_all")) : nullptr;
        if (registerAll) {
            registerAll();
            ready = true;
        }
    });
    return ready;
}

// First and last sector of an audio track, from the disc's table of contents.
int findTrack(const std::string& source, int track, lsn_t& first, lsn_t& last) {
    CdIo_t* cd = cdio_open(source.c_str(), DRIVER_UNKNOWN);
    if (!cd)
        return OA_ERROR_FILEOPEN;
    int error = OA_OK;
    const track_t from = cdio_get_first_track_num(cd);
    const track_t count = cdio_get_num_tracks(cd);
    if (from == CDIO_INVALID_TRACK || count == CDIO_INVALID_TRACK || track < from ||
        track >= from + count) {
        error = OA_ERROR_FILEOPEN; // no disc, or no such track on it
    } else if (cdio_get_track_format(cd, static_cast<track_t>(track)) != TRACK_FORMAT_AUDIO) {
        error = OA_ERROR_NOTAUDIO;
    } else {
        first = cdio_get_track_lsn(cd, static_cast<track_t>(track));
        last = cdio_get_track_last_lsn(cd, static_cast<track_t>(track));
        if (first == CDIO_INVALID_LSN || last == CDIO_INVALID_LSN || last < first)
            error = OA_ERROR_FILEFORM;
    }
    cdio_destroy(cd);
    return error;
}

class CdSource : public Source {
public:
    CdSource(AVFormatContext* fmt, lsn_t first, lsn_t last, bool wantFloat)
        : fmt_(fmt), first_(first), last_(last), float_(wantFloat), next_(first) {
        packet_ = av_packet_alloc();
    }
    ~CdSource() override {
        av_packet_free(&packet_);
        avformat_close_input(&fmt_);
    }
    bool valid() const { return packet_ != nullptr; }

    size_t read(void* out, size_t frames, bool& ended) override {
        auto* o = static_cast<uint8_t*>(out);
        const size_t outFrameBytes = float_ ? 8 : 4;
        size_t done = 0;
        ended = false;
        while (done < frames) {
            const size_t have = (sector_.size() - at_) / 4;
            if (have == 0) {
                if (!readSector()) {
                    ended = true;
                    break;
                }
                continue;
            }
            const size_t n = std::min(have, frames - done);
            if (float_) {
                toFloat(Format{44100, 2, false}, sector_.data() + at_,
                        reinterpret_cast<float*>(o + done * outFrameBytes), n);
            } else {
                std::memcpy(o + done * outFrameBytes, sector_.data() + at_, n * 4);
            }
            at_ += n * 4;
            done += n;
        }
        return done;
    }

    int64_t lengthFrames() override { return (last_ - first_ + 1) * kSectorFrames; }

    bool seek(int64_t frame) override {
        if (frame < 0 || frame > lengthFrames())
            return false;
        const lsn_t sector = static_cast<lsn_t>(first_ + frame / kSectorFrames);
        sector_.clear();
        at_ = 0;
        if (sector > last_) { // the very end
            next_ = sector;
            return true;
        }
        // The device moves its reading position to the sector given as the time stamp (its
        // time base is one sector).
        if (av_seek_frame(fmt_, 0, sector, 0) < 0)
            return false;
        next_ = sector;
        if (frame % kSectorFrames != 0) {
            if (!readSector())
                return false;
            at_ = static_cast<size_t>(frame % kSectorFrames) * 4;
        }
        return true;
    }

    int64_t filePosition(uint32_t mode) override {
        switch (mode) {
        case OA_FILEPOS_CURRENT:
            return (next_ - first_) * kSectorBytes - static_cast<int64_t>(sector_.size() - at_);
        case OA_FILEPOS_DOWNLOAD:
        case OA_FILEPOS_END:
            return (last_ - first_ + 1) * kSectorBytes;
        default:
            setError(OA_ERROR_ILLTYPE);
            return -1;
        }
    }

    uint32_t ctype() const override { return OA_CTYPE_STREAM_CD; }
    uint32_t originalBits() const override { return 16; }

private:
    // Reads the next sector of the track; false at the track's end or on a read error. The
    // device hands out samples in this machine's byte order (the reader finds the disc's order
    // and swaps), whatever codec it names, so they are taken as they come.
    bool readSector() {
        sector_.clear();
        at_ = 0;
        if (next_ > last_)
            return false; // never past the track: the device itself would read on to the end
        if (av_read_frame(fmt_, packet_) < 0)
            return false;
        const size_t bytes = static_cast<size_t>(std::max(packet_->size, 0)) & ~size_t{3};
        sector_.assign(packet_->data, packet_->data + std::min<size_t>(bytes, kSectorBytes));
        av_packet_unref(packet_);
        ++next_;
        return !sector_.empty();
    }

    AVFormatContext* fmt_;
    AVPacket* packet_ = nullptr;
    const lsn_t first_, last_;
    const bool float_;
    lsn_t next_;                  // next sector to read
    std::vector<uint8_t> sector_; // the current sector's samples
    size_t at_ = 0;               // bytes of it handed out
};

} // namespace

std::unique_ptr<Source> openCdTrack(const std::string& name, bool wantFloat, bool& handled,
                                    int& error) {
    handled = false;
    CdTrackLocation where;
    if (!parseCdTrackLocation(name, where))
        return nullptr;
    struct stat st {};
    if (stat(where.source.c_str(), &st) == 0 && S_ISDIR(st.st_mode))
        return nullptr; // an ordinary file in a folder
    handled = true;
    // Only drives (block devices) and image files: nothing that could block an open or a read
    // forever (pipes, sockets, terminals).
    if (stat(where.source.c_str(), &st) != 0 || !(S_ISBLK(st.st_mode) || S_ISREG(st.st_mode))) {
        error = OA_ERROR_FILEOPEN;
        return nullptr;
    }
    const bool haveDevice = setUpOnce();
    lsn_t first = 0, last = 0;
    error = findTrack(where.source, where.track, first, last);
    if (error != OA_OK)
        return nullptr;
    const AVInputFormat* device = haveDevice ? av_find_input_format("libcdio") : nullptr;
    if (!device) {
        error = OA_ERROR_NOTAVAIL;
        return nullptr;
    }
    av_log_set_level(AV_LOG_QUIET);
    AVFormatContext* fmt = nullptr;
    if (avformat_open_input(&fmt, where.source.c_str(), device, nullptr) < 0) {
        error = OA_ERROR_FILEOPEN;
        return nullptr;
    }
    const AVCodecParameters* par = fmt->nb_streams == 1 ? fmt->streams[0]->codecpar : nullptr;
    if (!par || par->sample_rate != 44100 || par->ch_layout.nb_channels != 2) {
        avformat_close_input(&fmt);
        error = OA_ERROR_FILEFORM;
        return nullptr;
    }
    auto src = std::make_unique<CdSource>(fmt, first, last, wantFloat);
    if (!src->valid()) {
        error = OA_ERROR_MEM;
        return nullptr;
    }
    if (!src->seek(0)) {
        error = OA_ERROR_FILEOPEN;
        return nullptr;
    }
    error = OA_OK;
    return src;
}

} // namespace orvel::audio
