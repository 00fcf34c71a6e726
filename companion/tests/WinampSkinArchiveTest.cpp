/*
 * Tests unpackWinampSkin on archives written by makeZip, including names that ordinary tools would
 * not produce. Each test builds a Fixture that owns a temporary folder, whose parent of unpacked
 * skins is cache/wskin/. Its zip helper always writes the same skin.wsz, which ZIP_TRUNCATE
 * replaces on each call. Results are compared through tree, which lists every path below a folder
 * relatively, with "/" after folders. The tests check permissions, the replacement of an earlier
 * unpack, refused escapes, backslash and letter-case handling, choice of the skin's subfolder,
 * failure cleanup and refusal of a linked parent.
 */
#include "WinampSkinArchive.h"
#include "ZipMaker.h"

#include "orvel/testing/TempDir.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <set>
#include <sys/stat.h>

namespace fs = std::filesystem;
using orvel::companion::unpackWinampSkin;
using orvel::testing::readFile;
using orvel::testing::TempDir;

namespace {

// Every path below `root`, relative, "/" for folders.
std::set<std::string> tree(const fs::path& root) {
    std::set<std::string> out;
    // tree throws if root does not exist, so the final check of the failure test also requires
    // that the parent folder survives.
    for (const auto& e : fs::recursive_directory_iterator(root))
        out.insert(fs::relative(e.path(), root).string() + (e.is_directory() ? "/" : ""));
    return out;
}

struct Fixture {
    TempDir dir;
    // The trailing "/" checks that unpacking accepts a parent written with a final separator.
    std::string parent = dir.file("cache/wskin/");
    std::string zip(const std::vector<ZipMember>& members) {
        const std::string path = dir.file("skin.wsz");
        EXPECT_TRUE(makeZip(path, members));
        return path;
    }
};

} // namespace

TEST(WinampSkinArchive, UnpacksIntoAFreshPrivateFolder) {
    Fixture f;
    const auto folder = unpackWinampSkin(
        f.zip({{"main.bmp", "BM-main"}, {"pledit.txt", "[Text]\nNormal=#00FF00\n"}}), f.parent);
    EXPECT_NE(folder.back(), '/');
    EXPECT_EQ(tree(folder), (std::set<std::string>{"main.bmp", "pledit.txt"}));
    EXPECT_EQ(readFile(fs::path(folder) / "main.bmp"), "BM-main");
    // Masking with 0777 drops the file-type bits, leaving only the permission bits to compare with
    // 0700 for both the parent and the skin folder.
    struct stat st {};
    ASSERT_EQ(stat(f.parent.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    ASSERT_EQ(stat(folder.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    // A second skin replaces the first: no files of the old one are mixed in.
    const auto second = unpackWinampSkin(f.zip({{"cbuttons.bmp", "BM-c"}}), f.parent);
    EXPECT_EQ(tree(second), std::set<std::string>{"cbuttons.bmp"});
    EXPECT_FALSE(fs::exists(folder));
}

TEST(WinampSkinArchive, RefusesMembersThatWouldLandOutsideTheFolder) {
    Fixture f;
    const std::string outside = f.dir.file("x");
    const std::string absolute = f.dir.file("abs-target");
    // Every member but main.bmp tries to escape. "a/../../x" leaves the folder only after
    // resolving, "..\\x" becomes "../x" once backslashes are separators, and "evil" is a link to
    // the temporary folder.
    const auto folder = unpackWinampSkin(f.zip({
                                             {"../x", "escape"},
                                             {"a/../../x", "escape"},
                                             {absolute, "absolute"},
                                             {"..\\x", "escape"},
                                             {"evil", f.dir.file(""), true},
                                             {"main.bmp", "BM"},
                                         }),
                                         f.parent);
    EXPECT_EQ(tree(folder), std::set<std::string>{"main.bmp"});
    EXPECT_FALSE(fs::exists(outside));
    EXPECT_FALSE(fs::exists(absolute));
    // cache/x sits one level above the parent folder.
    EXPECT_FALSE(fs::exists(f.dir.file("cache/x")));
}

TEST(WinampSkinArchive, BackslashesAreFoldersAndTheLaterOfTwoCaseTwinsWins) {
    Fixture f;
    // With backslashes read as separators, the first two names differ only in letter case, and all
    // three members share one top folder.
    const auto folder = unpackWinampSkin(f.zip({
                                             {"Skin\\MAIN.BMP", "first"},
                                             {"skin/main.bmp", "second"},
                                             {"SKIN\\Pledit.txt", "colours"},
                                         }),
                                         f.parent);
    // Everything sat in one subfolder, so that subfolder is the skin.
    EXPECT_EQ(fs::path(folder).filename(), "Skin");
    // The twins collapse into one file named after the later member, holding the later member's
    // data.
    EXPECT_EQ(tree(folder), (std::set<std::string>{"main.bmp", "Pledit.txt"}));
    EXPECT_EQ(readFile(fs::path(folder) / "main.bmp"), "second");
}

TEST(WinampSkinArchive, FilesBesideASubfolderKeepTheTopFolder) {
    Fixture f;
    const auto folder =
        unpackWinampSkin(f.zip({{"readme.txt", "hi"}, {"sub/main.bmp", "BM"}}), f.parent);
    // A file at the top level keeps the top folder as the skin, with the subfolder unpacked as it
    // is.
    EXPECT_EQ(tree(folder), (std::set<std::string>{"readme.txt", "sub/", "sub/main.bmp"}));
}

TEST(WinampSkinArchive, BadArchivesFailWithAReasonAndLeaveNothing) {
    Fixture f;
    const std::string notZip = f.dir.write("broken.wsz", "this is not a zip file at all");
    EXPECT_THROW(unpackWinampSkin(notZip, f.parent), std::runtime_error);
    EXPECT_THROW(unpackWinampSkin(f.dir.file("missing.wsz"), f.parent), std::runtime_error);

    // A member that inflates past the limits is refused and the half-made folder removed.
    const std::string big(1 << 20, 'A');
    orvel::companion::UnpackLimits small;
    small.maxEntryBytes = 4096;
    try {
        unpackWinampSkin(f.zip({{"main.bmp", big}}), f.parent, small);
        ADD_FAILURE() << "an oversized member was accepted";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("more data"), std::string::npos) << e.what();
    }
    // An empty tree means no half-written skin folder is left behind.
    EXPECT_TRUE(tree(f.parent).empty());
}

TEST(WinampSkinArchive, RefusesAParentFolderThatIsALink) {
    Fixture f;
    fs::create_directories(f.dir.file("real"));
    fs::create_directories(f.dir.file("cache"));
    // cache/wskin is made a link to real, so any write through the link would show up in real.
    fs::create_directory_symlink(f.dir.file("real"), f.dir.file("cache/wskin"));
    EXPECT_THROW(unpackWinampSkin(f.zip({{"main.bmp", "BM"}}), f.dir.file("cache/wskin")),
                 std::runtime_error);
    EXPECT_TRUE(tree(f.dir.file("real")).empty());
}
