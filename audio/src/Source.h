#pragma once
// Where a channel's samples come from. A source produces interleaved frames in the channel's
// format at its native rate. Sources are used by one thread at a time (the channel serialises
// them); they never call back into the library's locks.
#include "Common.h"

#include <functional>
#include <string>

struct AVIOContext;

namespace orvel::audio {

class Source {
public:
    virtual ~Source() = default;
    // Reads up to `frames` frames into `out`. Returns the frames read; sets `ended` when no more
    // data will come.
    virtual size_t read(void* out, size_t frames, bool& ended) = 0;
    // Length in frames, -1 when unknown.
    virtual int64_t lengthFrames() { return -1; }
    // Moves to `frame` exactly (within one codec frame). False when the source cannot seek.
    virtual bool seek(int64_t frame) {
        (void)frame;
        return false;
    }
    // File positions (OA_FILEPOS_*); -1 with an error when not a file.
    virtual int64_t filePosition(uint32_t mode) {
        (void)mode;
        setError(OA_ERROR_NOTFILE);
        return -1;
    }
    virtual uint32_t ctype() const { return OA_CTYPE_STREAM; }
    virtual uint32_t originalBits() const { return 0; }
};

// Reads a byte source for FFmpeg. Implementations: a local file (or part of it), a memory block,
// the network buffer of a URL stream.
class ByteInput {
public:
    virtual ~ByteInput() = default;
    virtual int read(uint8_t* buf, int size) = 0;         // bytes, 0 at the end, <0 on error
    virtual int64_t seek(int64_t offset, int whence) = 0; // AVSEEK_SIZE gives the size
    virtual bool seekable() const = 0;
    int64_t consumed = 0; // bytes handed to the decoder so far (current file position)
};

// A CD audio track named "<drive or image>/TrackNN.cda" (see audio.h), read through FFmpeg's
// libcdio device. `handled` is false when `name` is no such name (an ordinary file then);
// otherwise the source, or nullptr with `error` set.
std::unique_ptr<Source> openCdTrack(const std::string& name, bool wantFloat, bool& handled,
                                    int& error);

std::unique_ptr<ByteInput> openFileInput(const char* path, uint64_t offset, uint64_t length,
                                         int& error);
std::unique_ptr<ByteInput> openMemoryInput(const void* data, uint64_t length);

// What the probe found in a file.
struct ProbeResult {
    bool hasAudio = false;
    bool hasVideo = false; // a real picture stream (not an attached cover)
};

// Decodes the best audio stream of a container through FFmpeg into interleaved 16-bit or float
// samples at the stream's own rate.
class FfmpegSource : public Source {
public:
    // Opens and probes; `error` receives an OA_ERROR_ code on failure (then nullptr).
    static std::unique_ptr<FfmpegSource> open(std::unique_ptr<ByteInput> input,
                                              const std::string& nameHint, bool wantFloat,
                                              int& error, ProbeResult* probe = nullptr,
                                              const std::function<bool()>* interrupt = nullptr,
                                              bool quickProbe = false);
    ~FfmpegSource() override;

    const Format& format() const { return format_; }
    size_t read(void* out, size_t frames, bool& ended) override;
    int64_t lengthFrames() override { return length_; }
    bool seek(int64_t frame) override;
    int64_t filePosition(uint32_t mode) override;
    uint32_t ctype() const override { return OA_CTYPE_STREAM_FILE; }
    uint32_t originalBits() const override { return bits_; }
    ByteInput* input() { return input_.get(); }

private:
    FfmpegSource() = default;
    struct Impl;
    bool decodeMore(); // false at the end or on error
    std::unique_ptr<Impl> d_;
    std::unique_ptr<ByteInput> input_;
    Format format_;
    int64_t length_ = -1;
    uint32_t bits_ = 0;
};

} // namespace orvel::audio
