/*
 * Random-access byte sources. FileSource reads a regular file with pread through two cached
 * windows, and MemorySource copies from an in-memory buffer. open replaces any previous file and
 * accepts only regular files, and close releases the descriptor but keeps the window buffers.
 * readAt serves small reads from a window that covers them, or else loads an aligned window; other
 * reads go straight to readDirect.
 */
#include "orvel/taglib/Source.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orvel::taglib {

FileSource::~FileSource() {
    close();
}

bool FileSource::open(const std::string& path) {
    close();
    // Non-blocking open, so that a FIFO given as a media file cannot stall the reader.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return false;
    struct stat st {};
    // Directories, devices and FIFOs are refused and their descriptor closed.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return false;
    }
    fd_ = fd;
    size_ = static_cast<uint64_t>(st.st_size);
    return true;
}

void FileSource::close() {
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    size_ = 0;
    for (auto& w : windows_)
        w.length = 0; // the buffers stay for the next file
}

size_t FileSource::readAt(uint64_t offset, void* buffer, size_t length) const {
    if (fd_ < 0 || offset >= size_ || length == 0)
        return 0;
    // Reads are clipped at the end: size 1000, offset 900, length 250 returns 100 bytes.
    const uint64_t end = offset + std::min<uint64_t>(length, size_ - offset);
    if (length <= kWindow / 2) {
        for (int i = 0; i < 2; ++i) {
            Window& w = windows_[i];
            if (w.length > 0 && offset >= w.start && end <= w.start + w.length) {
                std::memcpy(buffer, w.bytes.get() + (offset - w.start), size_t(end - offset));
                lastUsed_ = i;
                return size_t(end - offset);
            }
        }
        // Load a window around the read into the slot used less recently.
        const int slot = 1 - lastUsed_;
        Window& w = windows_[slot];
        if (!w.bytes)
            w.bytes.reset(new char[kWindow]); // no need to clear it
        // The window starts on a 4096-byte boundary: offset 10000 loads from 8192.
        w.start = offset & ~uint64_t(4095);
        w.length = readDirect(w.start, w.bytes.get(), kWindow);
        if (offset >= w.start && end <= w.start + w.length) {
            std::memcpy(buffer, w.bytes.get() + (offset - w.start), size_t(end - offset));
            lastUsed_ = slot;
            return size_t(end - offset);
        }
        // A window that came back too short to cover the read is marked empty.
        w.length = 0;
    }
    return readDirect(offset, buffer, length);
}

size_t FileSource::readDirect(uint64_t offset, void* buffer, size_t length) const {
    size_t done = 0;
    auto* out = static_cast<char*>(buffer);
    // Retries on EINTR and stops at end of file or on an error, returning the bytes read so far.
    while (done < length) {
        const ssize_t n =
            ::pread(fd_, out + done, length - done, static_cast<off_t>(offset + done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        done += static_cast<size_t>(n);
    }
    return done;
}

size_t MemorySource::readAt(uint64_t offset, void* buffer, size_t length) const {
    if (offset >= bytes_.size())
        return 0;
    const size_t n = std::min<uint64_t>(length, bytes_.size() - offset);
    if (n > 0)
        std::memcpy(buffer, bytes_.data() + offset, n);
    return n;
}

} // namespace orvel::taglib
