// Byte inputs for the decoder: a local file (or a part of it) and a block of memory.
#include "Source.h"

extern "C" {
#include <libavformat/avio.h>
}

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orvel::audio {
namespace {

// Moves `pos` within [0, size] as fseek would; AVSEEK_SIZE asks for the size.
int64_t seekWithin(int64_t& pos, int64_t size, int64_t offset, int whence) {
    if (whence == AVSEEK_SIZE)
        return size;
    // SEEK_SET takes `offset` as it is; any other `whence` fails with -1 and leaves `pos`
    // unchanged.
    int64_t to = offset;
    if (whence == SEEK_CUR)
        to = pos + offset;
    else if (whence == SEEK_END)
        to = size + offset;
    else if (whence != SEEK_SET)
        return -1;
    // Exactly `size` is allowed, as the end position where reads then return 0; for size 100, pos
    // 40 and SEEK_CUR -50 the target is -10, so this returns -1 and `pos` stays 40.
    if (to < 0 || to > size)
        return -1;
    pos = to;
    return pos;
}

// A window [base, base + size) of an open file, read with pread so positions are ours alone.
class FileInput : public ByteInput {
public:
    FileInput(int fd, int64_t base, int64_t size) : fd_(fd), base_(base), size_(size) {}
    ~FileInput() override { ::close(fd_); }
    int read(uint8_t* buf, int size) override {
        // Returns 0 both for a non-positive request and at the window's end; -1 is returned only
        // for a read error.
        if (size <= 0 || pos_ >= size_)
            return 0;
        // Caps the read at the window's end even when the file goes on: with size_ 1000, pos_ 900
        // and a request of 4096, only 100 bytes are asked for.
        const int64_t want = std::min<int64_t>(size, size_ - pos_);
        for (;;) {
            // pread reads at the absolute offset base_ + pos_ and neither uses nor moves the
            // descriptor's own offset, so pos_ is the only position.
            const ssize_t n = ::pread(fd_, buf, static_cast<size_t>(want), base_ + pos_);
            // A read interrupted by a signal is retried instead of being reported as an error.
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                return -1;
            // A short read, including 0 if the file has shrunk, advances the position only by what
            // arrived.
            pos_ += n;
            return static_cast<int>(n);
        }
    }
    int64_t seek(int64_t offset, int whence) override {
        return seekWithin(pos_, size_, offset, whence);
    }
    bool seekable() const override { return true; }

private:
    int fd_;
    int64_t base_;
    int64_t size_;
    int64_t pos_ = 0;
};

class MemoryInput : public ByteInput {
public:
    MemoryInput(const void* data, uint64_t size)
        : data_(static_cast<const uint8_t*>(data)), size_(static_cast<int64_t>(size)) {}
    int read(uint8_t* buf, int size) override {
        if (size <= 0 || pos_ >= size_)
            return 0;
        const int64_t n = std::min<int64_t>(size, size_ - pos_);
        std::memcpy(buf, data_ + pos_, static_cast<size_t>(n));
        pos_ += n;
        return static_cast<int>(n);
    }
    int64_t seek(int64_t offset, int whence) override {
        return seekWithin(pos_, size_, offset, whence);
    }
    bool seekable() const override { return true; }

private:
    const uint8_t* data_;
    int64_t size_;
    int64_t pos_ = 0;
};

} // namespace

std::unique_ptr<ByteInput> openFileInput(const char* path, uint64_t offset, uint64_t length,
                                         int& error) {
    // O_CLOEXEC keeps the descriptor from leaking into child processes started with exec.
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        error = OA_ERROR_FILEOPEN;
        return nullptr;
    }
    struct stat st {};
    // Only regular files are accepted; the descriptor is closed on each failure path, and once a
    // FileInput owns it, its destructor closes it.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        error = OA_ERROR_FILEOPEN;
        return nullptr;
    }
    const uint64_t size = static_cast<uint64_t>(st.st_size);
    // An offset equal to the file size is allowed and gives an empty window.
    if (offset > size) {
        ::close(fd);
        error = OA_ERROR_POSITION;
        return nullptr;
    }
    uint64_t span = size - offset;
    // A length of 0 means up to the end of the file, and a longer length is clipped: for a
    // 1000-byte file at offset 200, length 0 gives 800, length 300 gives 300 and length 5000 gives
    // 800.
    if (length != 0 && length < span)
        span = length;
    error = OA_OK;
    return std::make_unique<FileInput>(fd, static_cast<int64_t>(offset),
                                       static_cast<int64_t>(span));
}

std::unique_ptr<ByteInput> openMemoryInput(const void* data, uint64_t length) {
    // MemoryInput keeps only the pointer, so the caller's memory must outlive the input.
    return std::make_unique<MemoryInput>(data, length);
}

} // namespace orvel::audio
