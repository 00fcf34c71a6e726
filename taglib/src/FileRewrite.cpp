/*
 * Implements the two ways of changing a file. rewriteFile copies the kept range of the old file in
 * 64 KiB pieces between the new head and tail through an atomic writer, which is committed only
 * after every write succeeds. overwriteStart writes in place with pwrite and falls back to
 * rewriteFile when permission is refused.
 */
#include "FileRewrite.h"

#include "orvel/platform/AtomicFile.h"
#include "orvel/taglib/Source.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace orvel::taglib::detail {

bool rewriteFile(const std::string& path, uint64_t from, uint64_t to, std::string_view head,
                 std::string_view tail) {
    FileSource old;
    if (!old.open(path) || from > to || to > old.size())
        return false;
    platform::AtomicFileWriter out;
    if (!out.open(path) || !out.write(head))
        return false;
    std::vector<char> buffer(1 << 16);
    for (uint64_t pos = from; pos < to;) {
        const size_t want = size_t(std::min<uint64_t>(buffer.size(), to - pos));
        if (!old.readExact(pos, buffer.data(), want) || !out.write(buffer.data(), want))
            return false; // the writer's destructor removes its temporary file
        pos += want;
    }
    return out.write(tail) && out.commit();
}

bool overwriteStart(const std::string& path, std::string_view bytes) {
    struct stat st {};
    // Only regular files at least as long as the new bytes qualify, so the in-place write never
    // grows the file.
    if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || uint64_t(st.st_size) < bytes.size())
        return false;
    // Opened without O_TRUNC: only the bytes written change.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        if (errno == EACCES || errno == EPERM || errno == EROFS)
            return errno != EROFS &&
                   rewriteFile(path, bytes.size(), uint64_t(st.st_size), bytes, {});
        return false;
    }
    size_t done = 0;
    bool ok = true;
    while (done < bytes.size()) {
        // EINTR retries the write, and a write of zero bytes counts as failure so the loop cannot
        // spin.
        const ssize_t n = ::pwrite(fd, bytes.data() + done, bytes.size() - done, off_t(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            ok = false;
            break;
        }
        done += size_t(n);
    }
    ok = ok && fsync(fd) == 0;
    // close runs even after a failed write, so the descriptor is not leaked and a close error
    // still fails the call.
    ok = ::close(fd) == 0 && ok;
    return ok;
}

} // namespace orvel::taglib::detail
