/*
 * Splits a CD track name into its source and track number: the part after the last slash must be
 * "track", one or two digits and ".cda" in any case, and the part before it, with trailing slashes
 * removed, must not be empty; `out` is written only on success.
 */
#include "CdLocation.h"

#include <cctype>

namespace orvel::audio {

bool parseCdTrackLocation(const std::string& name, CdTrackLocation& out) {
    const size_t slash = name.rfind('/');
    if (slash == std::string::npos)
        return false;
    const std::string last = name.substr(slash + 1);
    auto lower = [](std::string s) {
        for (char& c : s)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return s;
    };
    // "track" + one or two digits + ".cda"
    if (last.size() < 10 || last.size() > 11 || lower(last.substr(0, 5)) != "track" ||
        lower(last.substr(last.size() - 4)) != ".cda")
        return false;
    // The name is 10 or 11 characters, so this takes one or two characters between "track" and
    // ".cda".
    const std::string digits = last.substr(5, last.size() - 9);
    int track = 0;
    for (char c : digits) {
        if (!std::isdigit(static_cast<unsigned char>(c)))
            return false;
        track = track * 10 + (c - '0');
    }
    // Rejects "Track00.cda"; "Track1.cda" and "Track01.cda" both give track 1.
    if (track < 1 || track > 99)
        return false;
    size_t end = slash;
    // For "/dev/sr0//Track03.cda" the source becomes "/dev/sr0".
    while (end > 0 && name[end - 1] == '/')
        --end;
    if (end == 0)
        return false; // no source: "/Track01.cda"
    out.source = name.substr(0, end);
    out.track = track;
    return true;
}

} // namespace orvel::audio
