#pragma once
// A private temporary folder for one test, removed with everything in it when the object dies.
#include <filesystem>
#include <string>
#include <string_view>

namespace orvel::testing {

class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    const std::filesystem::path& path() const { return path_; }
    // Path of a child, as a string with a trailing "/" when `name` is empty.
    std::string file(std::string_view name) const;
    // Writes `bytes` to the child `name` (creating folders on the way) and returns its path.
    std::string write(std::string_view name, std::string_view bytes) const;

private:
    std::filesystem::path path_;
};

// Whole contents of a file; empty when it cannot be read.
std::string readFile(const std::filesystem::path& path);

// The shared fixture folder (testdata/) of the source tree.
std::filesystem::path testData(std::string_view relative = {});

} // namespace orvel::testing
