/*
 * Replaces a file as a whole: bytes go to a hidden temporary file beside the target, which is
 * flushed, closed and then renamed over the target, so readers see either the old file or the
 * complete new one. open must come first, write may follow any number of times, and commit or
 * abort ends the session; the destructor aborts anything not committed. A failed write is
 * remembered, so commit removes the temporary instead of installing a partial file.
 * writeFileAtomically runs the whole sequence for one buffer.
 */
#include "orvel/platform/AtomicFile.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace orvel::platform {
namespace {

std::string errnoText(const char* what) {
    return std::string(what) + ": " + std::strerror(errno);
}

// A symbolic link's final target, so that saving through a link replaces the file it names.
std::string resolveLinks(const std::string& path) {
    std::string current = path;
    // At most 16 links are followed, so a loop of links ends; past that the last path reached is
    // used.
    for (int depth = 0; depth < 16; ++depth) {
        struct stat st {};
        if (lstat(current.c_str(), &st) != 0 || !S_ISLNK(st.st_mode))
            return current;
        char buf[PATH_MAX];
        const ssize_t n = readlink(current.c_str(), buf, sizeof buf - 1);
        if (n <= 0)
            return current;
        std::string link(buf, static_cast<size_t>(n));
        // A relative link target is relative to the link's own folder, e.g. a link /a/b/cfg
        // pointing at "x.ini" resolves to /a/b/x.ini.
        if (link.front() != '/') {
            const auto slash = current.rfind('/');
            link =
                (slash == std::string::npos ? std::string() : current.substr(0, slash + 1)) + link;
        }
        current = link;
    }
    return current;
}

} // namespace

AtomicFileWriter::~AtomicFileWriter() {
    abort();
}

bool AtomicFileWriter::open(const std::string& target) {
    abort();
    failed_ = false;
    error_.clear();
    target_ = resolveLinks(target);
    const auto slash = target_.rfind('/');
    const std::string folder =
        slash == std::string::npos ? std::string() : target_.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? target_ : target_.substr(slash + 1);
    // The temporary sits in the target's folder so the final rename stays within one filesystem,
    // e.g. /home/u/orvel.ini gets /home/u/.orvel.ini.XXXXXX with the X's filled in by mkostemp.
    temp_ = folder + "." + base + ".XXXXXX";
    fd_ = mkostemp(temp_.data(), O_CLOEXEC);
    if (fd_ < 0) {
        error_ = errnoText("cannot create a temporary file beside the target");
        temp_.clear();
        return false;
    }
    struct stat st {};
    mode_t mode;
    // An existing file keeps its permission bits; a new one gets 0644 less the umask, which can
    // only be read by setting it, hence the set-and-restore pair.
    if (stat(target_.c_str(), &st) == 0) {
        mode = st.st_mode & 07777;
    } else {
        const mode_t mask = umask(0);
        umask(mask);
        mode = 0644 & ~mask;
    }
    fchmod(fd_, mode);
    return true;
}

bool AtomicFileWriter::write(const void* data, std::size_t size) {
    if (fd_ < 0 || failed_)
        return false;
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        // write may store fewer bytes than asked, so the loop continues from where it stopped;
        // EINTR retries the same chunk.
        const ssize_t n = ::write(fd_, p, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            error_ = errnoText("write failed");
            failed_ = true;
            return false;
        }
        p += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

bool AtomicFileWriter::commit() {
    if (fd_ < 0)
        return false;
    if (failed_) {
        abort();
        return false;
    }
    // The data must reach the disk before the rename, or a crash could leave the target's name on
    // an incomplete file.
    if (fsync(fd_) != 0) {
        error_ = errnoText("cannot flush the file to disk");
        abort();
        return false;
    }
    // fd_ is cleared before abort so the already-closed descriptor is not closed again; abort then
    // only removes the temporary.
    if (::close(fd_) != 0) {
        fd_ = -1;
        error_ = errnoText("cannot close the file");
        abort();
        return false;
    }
    fd_ = -1;
    if (rename(temp_.c_str(), target_.c_str()) != 0) {
        error_ = errnoText("cannot replace the file");
        abort();
        return false;
    }
    // Clearing temp_ keeps the destructor's abort from unlinking what is now the target.
    temp_.clear();
    return true;
}

void AtomicFileWriter::abort() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    if (!temp_.empty()) {
        unlink(temp_.c_str());
        temp_.clear();
    }
}

bool writeFileAtomically(const std::string& path, std::string_view bytes, std::string* error) {
    AtomicFileWriter w;
    const bool ok = w.open(path) && w.write(bytes) && w.commit();
    if (!ok && error)
        *error = w.error();
    return ok;
}

} // namespace orvel::platform
