#pragma once
// What the playlist's row menu does to the files behind the rows: copying one into a folder and
// deleting them from the disk. Plain file-system work; the window asks the questions and reports.
#include <string>
#include <vector>

namespace orvel {

// True for a path that names an existing regular file by an absolute path (not a URL, not a
// relative path, not a folder).
bool IsExistingLocalFile(const std::string& path);

enum class CopyOutcome {
    Copied,   // the folder now holds the file under its own name
    SameFile, // the target is the source itself: nothing was done
    Failed,   // nothing changed in the folder; `error` says why
};

// Copies `source` into `folder` under its own name, replacing a file of that name. The copy is
// written to a new temporary file in the folder and renamed over the old file only once it is
// complete, so a failed copy leaves the old file as it was.
CopyOutcome CopyFileToFolder(const std::string& source, const std::string& folder,
                             std::string* error = nullptr);

// One playlist row whose file is to be deleted.
struct RowFile {
    int row = 0;
    std::string path;
};

struct DeleteOutcome {
    std::vector<int> deletedRows;    // rows whose file is gone now (in the order given)
    std::vector<std::string> failed; // "path: reason", one per file that was not deleted
};

// Deletes the files of `rows`: only existing local files named by an absolute path. A path that
// occurs in several rows is deleted once and all its rows count as deleted.
DeleteOutcome DeleteRowFiles(const std::vector<RowFile>& rows);

} // namespace orvel
