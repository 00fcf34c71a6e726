/*
 * Unpacks a Winamp skin zip archive into a new folder named "skin-" plus a random suffix under a
 * private parent folder, and returns the folder that holds the skin's files. unpackWinampSkin
 * first checks the parent, deletes earlier unpacks, then opens the archive with libzip and walks
 * its members. It skips links and names that are absolute or contain "..", creates folders with
 * openat relative to open folder descriptors, and writes files with O_EXCL while counting bytes
 * against the limits. Name lookups ignore letter case, so members differing only in case share one
 * folder or file. Any failure throws std::runtime_error and removes the new folder.
 */
#include "WinampSkinArchive.h"

#include "orvel/platform/Ini.h"
#include "orvel/platform/Paths.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <filesystem>
#include <memory>
#include <optional>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>
#include <zip.h>

namespace orvel::companion {
namespace {

namespace fs = std::filesystem;

// Owns one descriptor. Move assignment swaps, so in "folder = openChildFolder(...)" the old
// descriptor ends in the temporary and is closed at the end of that statement.
struct Fd {
    int fd = -1;
    explicit Fd(int f = -1) : fd(f) {}
    ~Fd() {
        if (fd >= 0)
            close(fd);
    }
    Fd(Fd&& o) noexcept : fd(o.fd) { o.fd = -1; }
    Fd& operator=(Fd&& o) noexcept {
        std::swap(fd, o.fd);
        return *this;
    }
};

[[noreturn]] void fail(const std::string& message) {
    throw std::runtime_error(message);
}

// The member's path split into its parts, or nothing when it must not be unpacked.
std::optional<std::vector<std::string>> safeParts(std::string name) {
    // "gfx\main.bmp" becomes "gfx/main.bmp" before splitting.
    for (char& c : name)
        if (c == '\\')
            c = '/'; // written on Windows: a backslash separates folders
    if (name.empty() || name.front() == '/')
        return std::nullopt;
    std::vector<std::string> parts;
    std::size_t pos = 0;
    // Running to pos == size keeps the part after the last slash; empty and "." parts drop out, so
    // "a/./b//c.bmp" gives {a, b, c.bmp}, "a/../b" gives nothing, and "./" gives an empty list.
    while (pos <= name.size()) {
        const std::size_t slash = std::min(name.find('/', pos), name.size());
        std::string part = name.substr(pos, slash - pos);
        pos = slash + 1;
        if (part.empty() || part == ".")
            continue;
        if (part == "..")
            return std::nullopt;
        parts.push_back(std::move(part));
    }
    return parts;
}

// Name of the entry in `dir` equal to `name` without regard to letter case, if any.
std::optional<std::string> findIgnoringCase(int dir, const std::string& name) {
    // fdopendir takes over the descriptor it is given and closedir closes it, so a duplicate is
    // handed over and dir stays open for the caller.
    const int copy = dup(dir);
    if (copy < 0)
        return std::nullopt;
    std::unique_ptr<DIR, int (*)(DIR*)> d(fdopendir(copy), closedir);
    if (!d) {
        close(copy);
        return std::nullopt;
    }
    // The duplicate shares its read position with dir, which an earlier scan may have left at the
    // end.
    rewinddir(d.get());
    // The first match in directory order wins.
    while (const dirent* e = readdir(d.get())) {
        if (platform::equalsIgnoreCase(e->d_name, name))
            return std::string(e->d_name);
    }
    return std::nullopt;
}

// Opens (creating when missing) the child folder `name` of `dir`, reusing a folder whose name
// differs only in case. Never follows a link.
Fd openChildFolder(int dir, const std::string& name) {
    // A name differing only in case is reused; otherwise the name is taken as given.
    const std::string existing = findIgnoringCase(dir, name).value_or(name);
    // EEXIST also passes when a file holds the name; the O_DIRECTORY open below then fails.
    if (mkdirat(dir, existing.c_str(), 0700) != 0 && errno != EEXIST)
        fail("cannot create the folder " + existing + ": " + std::strerror(errno));
    Fd child(openat(dir, existing.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (child.fd < 0)
        fail("cannot open the folder " + existing + ": " + std::strerror(errno));
    return child;
}

// Every entry of the parent whose name starts with "skin-" is removed; errors are ignored.
void removeEarlierUnpacks(const std::string& parent) {
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(parent, ec)) {
        if (entry.path().filename().string().rfind("skin-", 0) == 0)
            fs::remove_all(entry.path(), ec); // remove_all does not follow links
    }
}

void unpackEntry(zip_t* zip, zip_uint64_t index, int root, const std::vector<std::string>& parts,
                 const UnpackLimits& limits, std::uint64_t& total) {
    // Works from a duplicate so the walk down the folders never closes root.
    Fd folder(dup(root));
    for (std::size_t i = 0; i + 1 < parts.size(); ++i)
        folder = openChildFolder(folder.fd, parts[i]);
    const std::string& leaf = parts.back();
    // Two members differing only in case: the later one replaces the earlier one.
    if (const auto existing = findIgnoringCase(folder.fd, leaf)) {
        // A folder already under that name means this file member is dropped without an error.
        struct stat st {};
        if (fstatat(folder.fd, existing->c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
            S_ISDIR(st.st_mode))
            return; // a folder already holds that name; keep it
        unlinkat(folder.fd, existing->c_str(), 0);
    }
    // O_EXCL makes the open fail if anything, a link included, still sits at that name.
    Fd out(openat(folder.fd, leaf.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                  0600));
    if (out.fd < 0)
        fail("cannot create " + leaf + ": " + std::strerror(errno));

    std::unique_ptr<zip_file_t, int (*)(zip_file_t*)> in(zip_fopen_index(zip, index, 0),
                                                         zip_fclose);
    if (!in)
        fail("cannot read " + leaf + " from the archive: " + zip_strerror(zip));
    std::vector<char> buf(64 * 1024);
    std::uint64_t written = 0;
    for (;;) {
        const zip_int64_t n = zip_fread(in.get(), buf.data(), buf.size());
        if (n < 0)
            fail("the archive is damaged at " + leaf);
        if (n == 0)
            break;
        written += static_cast<std::uint64_t>(n);
        total += static_cast<std::uint64_t>(n);
        // The check comes after counting a chunk and before writing it: with a 100000-byte entry
        // limit, the second 64 KiB chunk raises the count to 131072 and fails, leaving 65536 bytes
        // written before the caller removes the folder.
        if (written > limits.maxEntryBytes || total > limits.maxTotalBytes)
            fail("the archive unpacks to more data than a skin holds");
        // A short write counts as a failure.
        if (write(out.fd, buf.data(), static_cast<std::size_t>(n)) != n)
            fail("cannot write " + leaf + ": " + std::strerror(errno));
    }
}

bool isLink(zip_t* zip, zip_uint64_t index) {
    zip_uint8_t opsys = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(zip, index, 0, &opsys, &attributes) != 0)
        return false;
    // Archives made on Unix keep the file mode in the upper 16 bits; members from other systems,
    // or with unreadable attributes, are never taken as links.
    return opsys == ZIP_OPSYS_UNIX && S_ISLNK(attributes >> 16);
}

// The folder the skin's files sit in: a lone subfolder holding everything is the skin itself.
std::string skinFolder(const std::string& folder) {
    // An archive whose members all sit under one folder gives that folder; a file beside it, or a
    // link, gives the unpack folder itself.
    std::error_code ec;
    std::vector<fs::directory_entry> entries;
    for (const auto& e : fs::directory_iterator(folder, ec))
        entries.push_back(e);
    if (entries.size() == 1 && entries.front().is_directory(ec) && !entries.front().is_symlink(ec))
        return entries.front().path().string();
    return folder;
}

} // namespace

std::string winampSkinParentFolder() {
    return platform::cacheFolder() + "wskin/";
}

std::string unpackWinampSkin(const std::string& archive, const std::string& parent,
                             const UnpackLimits& limits) {
    // The check comes before removeEarlierUnpacks, so nothing is deleted under a parent that fails
    // it.
    if (!platform::ensurePrivateFolder(parent))
        fail("the folder " + parent + " is not a private folder of this user");
    removeEarlierUnpacks(parent);

    int error = 0;
    std::unique_ptr<zip_t, void (*)(zip_t*)> zip(zip_open(archive.c_str(), ZIP_RDONLY, &error),
                                                 zip_discard);
    if (!zip) {
        // Turns libzip's numeric open error into its text.
        zip_error_t ze;
        zip_error_init_with_code(&ze, error);
        const std::string reason = zip_error_strerror(&ze);
        zip_error_fini(&ze);
        fail("cannot open the skin archive " + archive + ": " + reason);
    }
    const zip_int64_t count = zip_get_num_entries(zip.get(), 0);
    // A negative count is libzip's error value.
    if (count < 0 || static_cast<std::uint64_t>(count) > limits.maxEntries)
        fail("the skin archive " + archive + " holds too many files");

    std::string folder = (fs::path(parent) / "skin-XXXXXX").string();
    // mkdtemp replaces the XXXXXX in place in the string's own buffer.
    if (!mkdtemp(folder.data()))
        fail("cannot create a folder in " + parent + ": " + std::strerror(errno));
    // Whatever throws below, the new folder is removed whole before the exception goes on to the
    // caller.
    try {
        Fd root(open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (root.fd < 0)
            fail("cannot open " + folder);
        std::uint64_t total = 0;
        for (zip_int64_t i = 0; i < count; ++i) {
            const auto index = static_cast<zip_uint64_t>(i);
            const char* rawName = zip_get_name(zip.get(), index, ZIP_FL_ENC_GUESS);
            // Links are neither created nor followed, only skipped.
            if (!rawName || isLink(zip.get(), index))
                continue;
            std::string name = rawName;
            const auto parts = safeParts(name);
            if (!parts || parts->empty())
                continue; // would land outside the folder, or names nothing
            // The raw name is checked because the trailing empty part was dropped when the name
            // was split; a folder member creates its folders and writes no file.
            const bool isFolder = name.back() == '/' || name.back() == '\\';
            if (isFolder) {
                Fd f(dup(root.fd));
                for (const auto& p : *parts)
                    f = openChildFolder(f.fd, p);
                continue;
            }
            // total runs across all members, so maxTotalBytes limits the whole archive.
            unpackEntry(zip.get(), index, root.fd, *parts, limits, total);
        }
    } catch (...) {
        std::error_code ec;
        fs::remove_all(folder, ec);
        throw;
    }
    return skinFolder(folder);
}

} // namespace orvel::companion
