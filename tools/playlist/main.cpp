// orvel-playlist: shows and converts playlist files.
//
//   orvel-playlist show FILE                 one line per row: path, title, length text, seconds
//                                            (tab-separated); a stored-playlists file shows a
//                                            "== name" line before each playlist
//   orvel-playlist convert [--list N] IN OUT converts by the files' extensions (.pls, .m3u,
//                                            .spl); from a stored-playlists file all playlists'
//                                            rows go out, or only playlist N (0 = the first)
//
// Exit status: 0 done, 1 a file could not be read or written (rows read before a malformed line
// are still shown or converted), 2 wrong usage.
#include "media/Classify.h"
#include "playlist/PlaylistFiles.h"
#include "playlist/PlaylistSet.h"

#include <cstdio>
#include <iostream>
#include <string>
#include <vector>

using namespace orvel::playlist;

namespace {

int Usage() {
    std::cerr << "usage: orvel-playlist show FILE\n"
                 "       orvel-playlist convert [--list N] IN OUT\n"
                 "FILE, IN and OUT end in .pls, .m3u or .spl\n";
    return 2;
}

bool Read(const std::string& file, std::vector<StoredPlaylist>& lists) {
    const ReadReport report = ReadPlaylistFile(file, lists);
    for (const auto& skipped : report.skipped)
        std::cerr << file << ": skipped: " << skipped << "\n";
    if (!report.ok)
        std::cerr << file << ": " << report.error << "\n";
    return report.ok;
}

int Show(const std::string& file) {
    std::vector<StoredPlaylist> lists;
    const bool ok = Read(file, lists);
    const bool stored = orvel::media::LowerAscii(orvel::media::Extension(file)) == ".spl";
    for (const auto& list : lists) {
        if (stored)
            std::cout << "== " << list.name << "\n";
        for (const auto& row : list.entries)
            std::cout << row.path << '\t' << row.title << '\t' << row.lengthText << '\t'
                      << row.lengthSeconds << '\n';
    }
    return ok ? 0 : 1;
}

int Convert(const std::string& in, const std::string& out, int only) {
    std::vector<StoredPlaylist> lists;
    const bool ok = Read(in, lists);
    if (only >= 0) {
        if (only >= static_cast<int>(lists.size())) {
            std::cerr << in << ": there is no playlist " << only << "\n";
            return 1;
        }
        lists = {lists[static_cast<std::size_t>(only)]};
    }
    const std::string ext = orvel::media::LowerAscii(orvel::media::Extension(out));
    std::string error;
    bool written = false;
    if (ext == ".spl") {
        PlaylistSet set;
        set.ReplaceAll(lists);
        written = WriteStoredPlaylists(out, set, &error);
    } else {
        std::vector<PlaylistEntry> rows;
        for (auto& list : lists)
            for (auto& row : list.entries)
                rows.push_back(std::move(row));
        if (ext == ".pls")
            written = WritePls(out, rows, &error);
        else if (ext == ".m3u")
            written = WriteM3u(out, rows, &error);
        else
            return Usage();
    }
    if (!written) {
        std::cerr << out << ": " << (error.empty() ? "can not be written" : error) << "\n";
        return 1;
    }
    return ok ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    if (args.size() == 2 && args[0] == "show")
        return Show(args[1]);
    if (args.size() == 3 && args[0] == "convert")
        return Convert(args[1], args[2], -1);
    if (args.size() == 5 && args[0] == "convert" && args[1] == "--list") {
        try {
            return Convert(args[3], args[4], std::stoi(args[2]));
        } catch (const std::exception&) {
            return Usage();
        }
    }
    return Usage();
}
