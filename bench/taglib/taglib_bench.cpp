// Reads title, artist and length of every file named on standard input (one path a line) with
// one TTagInfo, the way the playlist loader does, and prints files per second. Passes: the
// best of N runs over the whole list is reported.
#include "orvel/taglib/TagInfo.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    const int passes = argc > 1 ? std::atoi(argv[1]) : 3;
    std::vector<std::string> files;
    for (std::string line; std::getline(std::cin, line);)
        if (!line.empty())
            files.push_back(line);
    if (files.empty()) {
        std::cerr << "taglib_bench: no files on standard input\n";
        return 2;
    }
    orvel::taglib::TTagInfo info;
    double best = 0;
    size_t valid = 0, titled = 0;
    long long seconds = 0;
    for (int pass = 0; pass < passes; ++pass) {
        valid = titled = 0;
        seconds = 0;
        const auto start = std::chrono::steady_clock::now();
        for (const auto& file : files) {
            info.ReadFromFile(file);
            const std::string title = info.Title();
            const std::string artist = info.Artist("");
            const int length = info.Length();
            valid += info.Valid();
            titled += !title.empty() && !artist.empty();
            seconds += length;
        }
        const double elapsed =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        best = std::max(best, double(files.size()) / elapsed);
    }
    std::printf("files=%zu valid=%zu tagged=%zu total_seconds=%lld files_per_second=%.0f\n",
                files.size(), valid, titled, seconds, best);
    return 0;
}
