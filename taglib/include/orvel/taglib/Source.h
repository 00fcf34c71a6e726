#pragma once
// Random access to the bytes of one media file. Readers take a Source so that one opened file
// serves every reader in turn, and so that fuzzing and tests can hand them bytes in memory.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace orvel::taglib {

class Source {
public:
    virtual ~Source() = default;
    virtual uint64_t size() const = 0;
    // Reads up to `length` bytes at `offset` and returns how many were read: fewer at the end of
    // the data, 0 past it or on an error.
    virtual size_t readAt(uint64_t offset, void* buffer, size_t length) const = 0;
    // True only when all `length` bytes were read.
    bool readExact(uint64_t offset, void* buffer, size_t length) const {
        return readAt(offset, buffer, length) == length;
    }
};

// A regular file opened read-only (others may read and write it meanwhile). Devices, pipes and
// folders are refused, so a reader never blocks on them. Small reads are served from two cached
// 32 KB windows, since readers ask for many small pieces near the start and the end; one
// FileSource belongs to one thread.
class FileSource final : public Source {
public:
    FileSource() = default;
    explicit FileSource(const std::string& path) { open(path); }
    ~FileSource() override;
    FileSource(const FileSource&) = delete;
    FileSource& operator=(const FileSource&) = delete;

    bool open(const std::string& path);
    void close();
    bool isOpen() const { return fd_ >= 0; }
    uint64_t size() const override { return size_; }
    size_t readAt(uint64_t offset, void* buffer, size_t length) const override;

private:
    static constexpr size_t kWindow = 32 * 1024;
    struct Window {
        uint64_t start = 0;
        size_t length = 0;
        std::unique_ptr<char[]> bytes;
    };
    size_t readDirect(uint64_t offset, void* buffer, size_t length) const;

    int fd_ = -1;
    uint64_t size_ = 0;
    mutable Window windows_[2];
    mutable int lastUsed_ = 0;
};

// Bytes held by the caller, which must outlive the source.
class MemorySource final : public Source {
public:
    explicit MemorySource(std::string_view bytes) : bytes_(bytes) {}
    uint64_t size() const override { return bytes_.size(); }
    size_t readAt(uint64_t offset, void* buffer, size_t length) const override;

private:
    std::string_view bytes_;
};

} // namespace orvel::taglib
