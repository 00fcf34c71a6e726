/*
 * Finds media files to add and feeds them into a PlaylistSet. ScanFolder walks a folder tree
 * depth-first through Scan: each folder is listed once by ListFolder, its playable files are kept
 * in name order, and then its subfolders are entered in name order. The ScanProgress callback is
 * asked before each folder and can end the walk. The public functions append their paths at the
 * current end with AddPaths. AddFiles and AddFolder then renew the shuffle order, and AddFolder
 * also calls KickLoader itself.
 */
#include "playlist/AddMedia.h"

#include "media/Classify.h"

#include <algorithm>
#include <filesystem>
#include <sys/stat.h>

namespace orvel::playlist {
namespace fs = std::filesystem;
namespace {

// Name order as users expect it: without regard to ASCII letter case, bytes breaking ties.
bool NameLess(const std::string& a, const std::string& b) {
    // Folding first makes "a" < "B" < "c". Only names that fold to the same text fall back to raw
    // bytes, so "Song" sorts before "song".
    const std::string la = media::LowerAscii(a), lb = media::LowerAscii(b);
    return la != lb ? la < lb : a < b;
}

struct Listing {
    std::vector<std::string> files;   // names of non-folders (links to files included)
    std::vector<std::string> folders; // names of real folders, not links
};

// Errors end the listing quietly: a folder that cannot be opened gives an empty Listing, and a
// failed step keeps the names read so far. symlink_status looks at the entry itself, so a link to
// a folder takes the symlink branch and is never listed as a folder.
Listing ListFolder(const std::string& folder) {
    Listing out;
    std::error_code ec;
    fs::directory_iterator it(folder, ec);
    if (ec)
        return out;
    // increment(ec) is used instead of ++ so that a failing step ends the loop instead of
    // throwing.
    for (const fs::directory_iterator end; it != end; it.increment(ec)) {
        if (ec)
            break;
        const std::string name = it->path().filename().string();
        std::error_code tec;
        const fs::file_status own = it->symlink_status(tec);
        if (fs::is_directory(own)) {
            out.folders.push_back(name);
        } else if (fs::is_symlink(own)) {
            // A link to a folder is not followed; a link to a file counts as the file.
            if (!fs::is_directory(it->status(tec)))
                out.files.push_back(name);
        } else {
            out.files.push_back(name);
        }
    }
    std::sort(out.files.begin(), out.files.end(), NameLess);
    std::sort(out.folders.begin(), out.folders.end(), NameLess);
    return out;
}

// A false from progress comes before this folder is listed and is passed up through every
// recursive call, so the whole scan ends. Paths found before the stop stay in `found`.
bool Scan(std::string folder, bool recursive, const ScanProgress& progress,
          std::vector<std::string>& found) {
    if (progress && !progress(folder))
        return false;
    // Lets names be appended directly: "/music" becomes "/music/" before "song.mp3" is joined.
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    const Listing listing = ListFolder(folder);
    for (const auto& name : listing.files)
        if (media::IsPlayable(name))
            found.push_back(folder + name);
    if (!recursive)
        return true;
    for (const auto& name : listing.folders) {
        if (name.front() == '.')
            continue;
        // Depth-first: one subfolder and all its descendants come before its next sibling.
        if (!Scan(folder + name, true, progress, found))
            return false;
    }
    return true;
}

} // namespace

// An empty path lists nothing. Scan's stop result is dropped, so a cancelled scan still returns
// what it found.
std::vector<std::string> ScanFolder(const std::string& folder, bool recursive,
                                    const ScanProgress& progress) {
    std::vector<std::string> found;
    if (!folder.empty())
        Scan(folder, recursive, progress, found);
    return found;
}

std::vector<std::string> DroppedMedia(const std::vector<std::string>& items,
                                      const ScanProgress& progress) {
    std::vector<std::string> collected;
    for (const auto& item : items) {
        // Only the position is tested: "/m/song.mp3" has its '.' fourth from the end and is taken
        // as a file; other items, folders among them, are scanned.
        if (item.size() >= 4 && item[item.size() - 4] == '.') {
            collected.push_back(item);
        } else {
            auto scanned = ScanFolder(item, true, progress);
            collected.insert(collected.end(), std::make_move_iterator(scanned.begin()),
                             std::make_move_iterator(scanned.end()));
        }
    }
    // This also removes dropped files that are not media, such as ".pls" or ".m3u". Scanned paths
    // passed IsPlayable already and pass again.
    std::erase_if(collected, [](const std::string& path) { return !media::IsPlayable(path); });
    return collected;
}

// Stored playlists are read before the arguments are added, so each argument replaces the shown
// playlist after them. The shuffle order is made last, over the final rows.
ReadReport StartUp(PlaylistSet& set, const std::vector<std::string>& arguments) {
    ReadReport report = LoadStoredPlaylists(set);
    set.LoadCommandLine(arguments);
    set.SetStartupPending(true);
    set.RenewShuffleOrder();
    return report;
}

int DropFiles(PlaylistSet& set, const std::vector<std::string>& items,
              const ScanProgress& progress) {
    const auto paths = DroppedMedia(items, progress);
    const int before = set.RowCount();
    set.AddPaths(paths, before);
    // The count is the change in RowCount. This function does not renew the shuffle order.
    return set.RowCount() - before;
}

bool AddFiles(PlaylistSet& set, const std::vector<std::string>& files, std::string* error) {
    // The shuffle order is renewed even when AddPaths fails, so files added before an unreadable
    // playlist still get places.
    const bool ok = set.AddPaths(files, set.RowCount(), error);
    set.RenewShuffleOrder();
    return ok;
}

// When the chooser was cancelled (empty folder), nothing is added and 0 is returned, but the
// shuffle order and the loader pass still happen.
int AddFolder(PlaylistSet& set, const std::string& folder, const ScanProgress& progress) {
    const int before = set.RowCount();
    if (!folder.empty())
        set.AddPaths(ScanFolder(folder, true, progress), before);
    set.RenewShuffleOrder();
    set.KickLoader(); // a loader pass, also after a cancel
    return set.RowCount() - before;
}

} // namespace orvel::playlist
