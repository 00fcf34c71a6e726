/*
 * Copies and deletes the files behind playlist rows. Both go through IsExistingLocalFile, which
 * accepts only absolute, non-URL paths naming a regular file. Copying streams the source through
 * an AtomicFileWriter into a same-named file in the target folder. Deleting reports which rows
 * lost their file and why the others failed.
 */
#include "playlist/window/FileActions.h"

#include "orvel/platform/AtomicFile.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <set>
#include <unistd.h>

namespace orvel {
namespace fs = std::filesystem;

namespace {

// Lets callers pass null when they don't want the message.
void setError(std::string* error, std::string text) {
    if (error)
        *error = std::move(text);
}

// Closes a descriptor when it goes out of scope.
struct Descriptor {
    int fd = -1;
    // Every early return in CopyFileToFolder closes the source descriptor through this destructor.
    ~Descriptor() {
        if (fd >= 0)
            ::close(fd);
    }
};

} // namespace

// The error_code overload makes a failing check return false instead of throwing.
bool IsExistingLocalFile(const std::string& path) {
    if (path.empty() || path.front() != '/' || path.find("://") != std::string::npos)
        return false;
    std::error_code ec;
    return fs::is_regular_file(path, ec);
}

CopyOutcome CopyFileToFolder(const std::string& source, const std::string& folder,
                             std::string* error) {
    if (!IsExistingLocalFile(source)) {
        setError(error, "The file does not exist: " + source);
        return CopyOutcome::Failed;
    }
    std::error_code ec;
    if (folder.empty() || !fs::is_directory(folder, ec)) {
        setError(error, "The folder does not exist: " + folder);
        return CopyOutcome::Failed;
    }
    // The target keeps the source's file name; for example, /a/x.mp3 copied into /b gives
    // /b/x.mp3.
    const std::string target = (fs::path(folder) / fs::path(source).filename()).string();
    // When the target is the source file itself, nothing is copied, and SameFile is returned
    // before either file is opened.
    if (fs::exists(target, ec) && fs::equivalent(source, target, ec))
        return CopyOutcome::SameFile;

    Descriptor in;
    in.fd = ::open(source.c_str(), O_RDONLY | O_CLOEXEC);
    if (in.fd < 0) {
        setError(error, source + ": " + std::strerror(errno));
        return CopyOutcome::Failed;
    }
    platform::AtomicFileWriter out;
    if (!out.open(target)) {
        setError(error, target + ": " + out.error());
        return CopyOutcome::Failed;
    }
    // Copies in 64 KiB chunks. A read interrupted by a signal is retried, and any read or write
    // error aborts the writer, so commit is never reached with partial data.
    std::vector<char> buffer(1 << 16);
    for (;;) {
        const ssize_t n = ::read(in.fd, buffer.data(), buffer.size());
        if (n == 0)
            break;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            setError(error, source + ": " + std::strerror(errno));
            out.abort();
            return CopyOutcome::Failed;
        }
        if (!out.write(buffer.data(), static_cast<std::size_t>(n))) {
            setError(error, target + ": " + out.error());
            out.abort();
            return CopyOutcome::Failed;
        }
    }
    if (!out.commit()) {
        setError(error, target + ": " + out.error());
        return CopyOutcome::Failed;
    }
    return CopyOutcome::Copied;
}

// Each path is acted on once. Later rows with an already deleted path are reported as deleted too,
// and later rows with a failed path are skipped so the failure is listed once. For rows {0,"/a"}
// and {2,"/a"}, one remove gives deletedRows {0,2}.
DeleteOutcome DeleteRowFiles(const std::vector<RowFile>& rows) {
    DeleteOutcome outcome;
    std::set<std::string> deleted, failed;
    for (const RowFile& r : rows) {
        if (deleted.count(r.path)) {
            outcome.deletedRows.push_back(r.row);
            continue;
        }
        if (failed.count(r.path))
            continue;
        std::string reason;
        std::error_code ec;
        if (!IsExistingLocalFile(r.path)) {
            // The reason follows the checks in order: a URL, then a relative or empty path, then
            // something that exists but is not a regular file, otherwise a missing file.
            reason = r.path.find("://") != std::string::npos   ? "not a local file"
                     : r.path.empty() || r.path.front() != '/' ? "not an absolute path"
                     : fs::exists(r.path, ec)                  ? "not a file"
                                                               : "no such file";
        } else {
            // fs::remove returns false without an error when nothing was removed, which is why a
            // generic reason is used below.
            if (fs::remove(r.path, ec) && !ec) {
                deleted.insert(r.path);
                outcome.deletedRows.push_back(r.row);
                continue;
            }
            reason = ec ? ec.message() : "could not be deleted";
        }
        failed.insert(r.path);
        outcome.failed.push_back(r.path + ": " + reason);
    }
    return outcome;
}

} // namespace orvel
