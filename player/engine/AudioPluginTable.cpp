/*
 * Finds, loads and records the audio library's add-ons. AudioAddOnFiles lists candidate files, and
 * LoadAudioAddOns opens each one into an AudioPluginTable row until kMaxRows (101) is reached.
 * FreeAll releases the handles that loaded. AudioVersionAccepted checks the library's version.
 */
#include "engine/AudioPluginTable.h"

#include "media/Classify.h"

#include <algorithm>
#include <filesystem>

namespace orvel {

bool AudioPluginTable::Add(AudioPluginRow row) {
    if (Full())
        return false;
    rows_.push_back(std::move(row));
    return true;
}

void AudioPluginTable::FreeAll() {
    // Rows whose load failed hold handle 0 and are skipped.
    for (const AudioPluginRow& row : rows_)
        if (row.handle)
            OA_PluginFree(row.handle);
    rows_.clear();
}

std::vector<std::string> AudioAddOnFiles(const std::string& coreFolder,
                                         const std::vector<std::string>& pluginFolders) {
    namespace fs = std::filesystem;
    std::vector<std::string> files;
    std::error_code ec;
    const fs::path video = fs::path(coreFolder) / "libvexom.so";
    // A missing video add-on, or an error checking it, leaves it out without a report.
    if (fs::is_regular_file(video, ec))
        files.push_back(video.string());
    for (const std::string& folder : pluginFolders) {
        std::vector<std::string> found;
        // An unreadable folder ends its loop through ec rather than throwing, and ec is cleared
        // afterwards so that the next folder still gets scanned.
        for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
            const std::string name = it->path().filename().string();
            // More than 9 characters leaves at least one character between prefix and suffix:
            // audio_x.so (10) passes, but audio_.so (9) does not.
            if (name.size() > 9 && name.rfind("audio_", 0) == 0 &&
                name.compare(name.size() - 3, 3, ".so") == 0 && it->is_regular_file(ec))
                found.push_back(it->path().string());
        }
        // Files within a folder are sorted by name, while the folders keep their given order.
        std::sort(found.begin(), found.end());
        files.insert(files.end(), found.begin(), found.end());
        ec.clear();
    }
    return files;
}

std::string AddOnFormatNames(const OA_PLUGININFO* info) {
    std::string names;
    if (!info || !info->formats)
        return names;
    for (std::uint32_t i = 0; i < info->formatc; ++i) {
        const char* name = info->formats[i].name;
        // Null and empty names are skipped: names mp3, "", ogg give mp3,ogg.
        if (!name || !*name)
            continue;
        if (!names.empty())
            names += ',';
        names += name;
    }
    return names;
}

std::size_t LoadAudioAddOns(const std::vector<std::string>& files, AudioPluginTable& table) {
    std::size_t refused = 0;
    for (const std::string& file : files) {
        // Once the table is full, the remaining files are counted but not loaded.
        if (table.Full()) {
            ++refused;
            continue;
        }
        AudioPluginRow row;
        row.fileName = std::string(media::FileName(file));
        // A failed load still gets a row, with handle 0 and empty formats.
        row.handle = OA_PluginLoad(file.c_str(), 0);
        if (row.handle)
            row.formats = AddOnFormatNames(OA_PluginGetInfo(row.handle));
        table.Add(std::move(row));
    }
    return refused;
}

bool AudioVersionAccepted(std::uint32_t version, AudioVersionProblem* problem) {
    // Only the high 16 bits are compared: 0x02040011 is accepted, while 0x02050000 is refused.
    if ((version >> 16) == 0x0204u)
        return true;
    if (problem) {
        problem->caption = "Incorrect liborvelaudio.so";
        problem->text = "An incorrect version of liborvelaudio.so was loaded (2.4 is required)";
    }
    return false;
}

} // namespace orvel
