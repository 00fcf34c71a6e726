/*
 * Gives each object its own freshly created temporary directory and deletes it with all contents
 * on destruction. Helpers build paths inside it, write files with their parent folders, read whole
 * files, and locate test data through an environment override.
 */
#include "orvel/testing/TempDir.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <unistd.h>

namespace orvel::testing {

TempDir::TempDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "orvel-test-XXXXXX").string();
    // `mkdtemp` replaces the XXXXXX in place and creates the directory with mode 0700; failure
    // throws.
    if (!mkdtemp(pattern.data()))
        throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

// Only error_code overloads are used, so the destructor never throws; any error simply stops that
// step.
TempDir::~TempDir() {
    std::error_code ec;
    // Tests may leave read-only files behind; make them removable first.
    for (auto it = std::filesystem::recursive_directory_iterator(path_, ec);
         !ec && it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
        std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ec);
    }
    std::filesystem::remove_all(path_, ec);
}

std::string TempDir::file(std::string_view name) const {
    // An empty name gives the directory with a trailing slash, e.g. "/tmp/orvel-test-Ab12Cd/", so
    // callers can append names to it. An absolute name replaces the directory entirely, as
    // `operator/` does.
    if (name.empty())
        return path_.string() + "/";
    return (path_ / std::filesystem::path(std::string(name))).string();
}

// Missing parent folders are created, e.g. "a/b.txt" creates "a". The path is returned even if the
// write itself failed.
std::string TempDir::write(std::string_view name, std::string_view bytes) const {
    const std::filesystem::path p = file(name);
    std::filesystem::create_directories(p.parent_path());
    std::ofstream out(p, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return p.string();
}

// A file that cannot be opened yields an empty string rather than an error.
std::string readFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// A non-empty ORVEL_TESTDATA overrides the built-in default. An empty `relative` returns the base
// folder itself.
std::filesystem::path testData(std::string_view relative) {
    const char* env = std::getenv("ORVEL_TESTDATA");
    std::filesystem::path base = env && *env ? env : ORVEL_TESTDATA_DEFAULT;
    return relative.empty() ? base : base / std::filesystem::path(std::string(relative));
}

} // namespace orvel::testing
