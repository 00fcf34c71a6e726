// Measures the playlist core on 100,000 rows: reading and writing each file format, the memory
// the rows hold, and a loader pass over 10,000 generated files (fake tag reader; the real one
// too when the tag library is built in).
//
//   bench_playlist WORK_FOLDER
#include "FakeMediaInfo.h"
#include "orvel/platform/Ini.h"
#include "playlist/PlaylistFiles.h"
#include "playlist/PlaylistSet.h"
#include "playlist/PlaylistThread.h"

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <malloc.h>
#include <string>
#include <vector>

using namespace orvel::playlist;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kRows = 100'000;

// The artist changes every 120 rows, the album every 12, and lengths run 120 to 519 seconds: row
// 1300 is Artist 10, Album 8, "5 - Track title number 1300", 220 seconds.
std::vector<PlaylistEntry> MakeRows(int count) {
    std::vector<PlaylistEntry> rows;
    rows.reserve(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) {
        const std::string artist = "Artist " + std::to_string(i / 120);
        const std::string track =
            std::to_string(i % 12 + 1) + " - Track title number " + std::to_string(i);
        rows.push_back(MakeEntry("/home/user/Music/" + artist + "/Album " +
                                     std::to_string(i / 12 % 10) + "/" + track + ".mp3",
                                 artist + " - " + track, 120 + i % 400));
    }
    return rows;
}

// Best of three runs, in seconds.
double Time(const std::function<void()>& work) {
    // Each of the three runs repeats the whole work, so the work must leave things so a rerun
    // costs the same, as the new-file PLS case does by deleting the file first.
    double best = 1e9;
    for (int run = 0; run < 3; ++run) {
        const auto start = Clock::now();
        work();
        best = std::min(best, std::chrono::duration<double>(Clock::now() - start).count());
    }
    return best;
}

std::size_t HeapInUse() {
    // Bytes the allocator has handed out and not yet freed, so the difference of two readings is
    // the growth of live heap data.
    return mallinfo2().uordblks;
}

void Report(const char* what, double seconds) {
    std::printf("%-52s %8.3f s\n", what, seconds);
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: bench_playlist WORK_FOLDER\n");
        return 2;
    }
    const std::string work = std::string(argv[1]) + "/";

    // Memory held by 100,000 rows in the model.
    malloc_trim(0);
    // Trimming first keeps freed memory left over from startup out of the baseline.
    const std::size_t before = HeapInUse();
    auto set = std::make_unique<PlaylistSet>();
    set->AppendEntries(MakeRows(kRows));
    // The row vector MakeRows returned is gone by now, so only what the set itself keeps is
    // counted; the per-row figure is integer division and drops the remainder.
    const std::size_t held = HeapInUse() - before;
    std::printf("%-52s %8.1f MB (%zu bytes a row)\n", "memory held by 100,000 rows", held / 1e6,
                held / kRows);

    // A reference into the set's shown list; the writes below only read it, so it stays valid.
    const std::vector<PlaylistEntry>& rows = set->Shown().entries;
    const std::string spl = work + "playlist.spl", m3u = work + "list.m3u", pls = work + "list.pls";
    // Each read pass below needs the file the write pass just before it produced.
    Report("stored playlists: write 100,000 rows", Time([&] { WriteStoredPlaylists(spl, *set); }));
    Report("stored playlists: read 100,000 rows", Time([&] {
               std::vector<StoredPlaylist> lists;
               ReadStoredPlaylists(spl, lists);
               PlaylistSet loaded;
               loaded.ReplaceAll(std::move(lists));
           }));
    Report("M3U: write 100,000 rows", Time([&] { WriteM3u(m3u, rows); }));
    Report("M3U: read 100,000 rows", Time([&] {
               std::vector<PlaylistEntry> back;
               ReadM3u(m3u, back);
           }));
    // Deleting first makes every run create the file from nothing.
    Report("PLS: write 100,000 rows (new file)", Time([&] {
               std::filesystem::remove(pls);
               WritePls(pls, rows);
           }));
    // Here the file from the previous pass is already present, so this times writing over an
    // existing list.
    Report("PLS: write 100,000 rows over a 100,000-row file", Time([&] { WritePls(pls, rows); }));
    Report("PLS: read 100,000 rows", Time([&] {
               std::vector<PlaylistEntry> back;
               ReadPls(pls, back);
           }));

    // For comparison: the same update through the general profile-file module, whose lookups
    // scan the section, on a tenth of the rows.
    const auto tenth = MakeRows(kRows / 10);
    // Keys are numbered from 1 (File1, Title1, Length1), the same numbering a PLS file uses.
    Report("PLS through IniFile: write 10,000 rows", Time([&] {
               orvel::platform::IniFile ini;
               int n = 0;
               for (const auto& row : tenth) {
                   const std::string number = std::to_string(++n);
                   ini.writeString("playlist", "File" + number, row.path);
                   ini.writeString("playlist", "Title" + number, row.title);
                   ini.writeInt("playlist", "Length" + number, row.lengthSeconds);
               }
               ini.save(work + "ini.pls");
           }));

    // A loader pass over 10,000 generated files.
    const std::string media = work + "media/";
    std::filesystem::create_directories(media);
    std::vector<std::string> paths;
    for (int i = 0; i < 10'000; ++i) {
        // Every tenth file (index ending in 9) gets an .avi name, the rest .mp3; each holds one
        // fake media line with artist, title and a length of 60 to 559 seconds.
        paths.push_back(media + "track" + std::to_string(i) + (i % 10 == 9 ? ".avi" : ".mp3"));
        std::ofstream(paths.back()) << orvel::testing::FakeMediaLine(
            "Artist " + std::to_string(i / 100), "Title " + std::to_string(i), 60 + i % 500);
    }
    PlaylistSet loaded;
    // The entries are built by a lambda called on the spot and handed over as one batch.
    loaded.AppendEntries([&] {
        std::vector<PlaylistEntry> e;
        for (const auto& p : paths)
            e.push_back(NewFileEntry(p));
        return e;
    }());
    orvel::testing::FakeMediaInfo fake;
    int results = 0;
    // A snapshot goes to LoaderPass, results come back through the callback, and
    // ApplyLoaderResults merges them into the set; results keeps the count of the last of the
    // three runs.
    Report("LoaderPass over 10,000 files (fake tag reader)", Time([&] {
               results = LoaderPass(
                   loaded.TakeLoaderSnapshot(), &fake,
                   [&](std::vector<LoaderResult>&& r) { loaded.PostLoaderResults(std::move(r)); });
               loaded.ApplyLoaderResults();
           }));
    std::printf("%-52s %8d\n", "  rows refined", results);
    Report("TPlaylistThread: kick to idle, 10,000 files (fake)", Time([&] {
               // A fresh loader is built and destroyed in each run, and the wait is capped at five
               // minutes.
               TPlaylistThread loader(loaded, &fake, {});
               loader.KickLoader();
               loader.WaitUntilIdle(std::chrono::minutes(5));
               loaded.ApplyLoaderResults();
           }));
#ifdef ORVEL_HAVE_TAGLIB
    // Gives the real tag reader and no video length reader.
    struct RealInfo final : orvel::media::MediaInfoSource {
        std::unique_ptr<orvel::media::TagReader> NewTagReader() override {
            return orvel::media::NewTagInfoReader();
        }
        orvel::media::VideoLengthReader* Video() override { return nullptr; }
    } real;
    Report("LoaderPass over 10,000 files (TTagInfo)", Time([&] {
               // Results are thrown away, so the set is left as the fake passes made it.
               LoaderPass(loaded.TakeLoaderSnapshot(), &real, [](std::vector<LoaderResult>&&) {});
           }));
#else
    std::printf("LoaderPass with TTagInfo: the tag library is not part of this build\n");
#endif
    return 0;
}
