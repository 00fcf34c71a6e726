#pragma once
// Replacing a file without ever leaving it truncated or lost: the new contents go to a unique
// temporary file created beside the target, which is flushed to disk and renamed over the target
// only when everything was written. On any failure only that temporary file is removed.
#include <cstddef>
#include <string>
#include <string_view>

namespace orvel::platform {

class AtomicFileWriter {
public:
    AtomicFileWriter() = default;
    ~AtomicFileWriter(); // abandons an uncommitted file
    AtomicFileWriter(const AtomicFileWriter&) = delete;
    AtomicFileWriter& operator=(const AtomicFileWriter&) = delete;

    // Creates the temporary file beside `target` (a symbolic link is followed, so the link
    // stays and its target is replaced). The new file takes the permissions of an existing
    // target, or 0644 less the umask.
    bool open(const std::string& target);
    bool write(const void* data, std::size_t size);
    bool write(std::string_view bytes) { return write(bytes.data(), bytes.size()); }
    // Flushes, syncs and renames over the target. False (and the target untouched) on failure.
    bool commit();
    // Removes the temporary file; the target stays as it was.
    void abort();

    bool isOpen() const { return fd_ >= 0; }
    const std::string& error() const { return error_; }

private:
    int fd_ = -1;
    bool failed_ = false;
    std::string target_;
    std::string temp_;
    std::string error_;
};

// Writes `bytes` as the whole new contents of `path`, atomically. `error` gets the reason.
bool writeFileAtomically(const std::string& path, std::string_view bytes,
                         std::string* error = nullptr);

} // namespace orvel::platform
