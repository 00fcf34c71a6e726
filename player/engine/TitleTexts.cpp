/*
 * Builds the main window's texts about what plays, from facts the caller gathers: the title text,
 * the tray hint (the title text behind a 1-based row number) and the scrolling title for local
 * audio files, videos and streams. It also writes the four digits of the time display and rotates
 * the taskbar title by one character. Every function returns a new value and keeps no state.
 */
#include "engine/TitleTexts.h"

#include "media/Format.h"

#include <algorithm>
#include <cstdio>

namespace orvel {
namespace {

std::string TrayHint(int index, const std::string& titleText) {
    // Row 0 gives "1. "; an index of -1 gives "0. ".
    return std::to_string(index + 1) + ". " + titleText;
}

std::string TwoDigits(int value) {
    char buf[16];
    // Precision 2 pads to at least two digits: 5 gives "05", 59 gives "59". Callers pass only
    // values from 0 to 59.
    std::snprintf(buf, sizeof buf, "%.2d", value);
    return buf;
}

} // namespace

TitleTexts AudioTitleTexts(const AudioTitleFacts& f) {
    TitleTexts t;
    t.titleText = f.artist + " - " + f.titleLine;
    t.trayHint = TrayHint(f.index, t.titleText);
    t.scrollingTitle = ".::" + f.artist + " - " + f.titleLine + " :: " + std::to_string(f.bitRate) +
                       " Kbps" + " :: " + media::SampleRateText(f.sampleRate) +
                       " :: " + media::FileSizeText(f.fileSize) + " :: " + f.lengthText + " ::. ";
    return t;
}

TitleTexts VideoTitleTexts(int index, const std::string& rowTitle, std::uint64_t fileSize,
                           const std::string& rowLengthText) {
    TitleTexts t;
    t.titleText = rowTitle;
    t.trayHint = TrayHint(index, t.titleText);
    t.scrollingTitle = ".::" + rowTitle + " :: " + media::FileSizeText(fileSize) +
                       " :: " + rowLengthText + " ::. ";
    return t;
}

TitleTexts StreamTitleTexts(int index, const std::string& streamTitle,
                            const std::string& stationText, const std::string& bitRateText,
                            int sampleRate) {
    TitleTexts t;
    // Two spaces, not a dash, separate the song title from the station text.
    t.scrollingTitle = ".::" + streamTitle + "  " + stationText + " :: " + bitRateText + " Kbps" +
                       " :: " + media::SampleRateText(sampleRate) + " ::. ";
    t.titleText = streamTitle + "  " + stationText;
    t.trayHint = TrayHint(index, t.titleText);
    return t;
}

std::string TimeDisplayText(bool counting, media::MediaKind kind, int lengthSeconds,
                            int positionSeconds) {
    // Only non-stream media that is not counting shows the remaining time; a stream always counts
    // up.
    const bool remaining = !counting && kind != media::MediaKind::Stream;
    const int seconds = std::max(0, remaining ? lengthSeconds - positionSeconds : positionSeconds);
    // For a 65 s file at 2 s: 65 - 2 = 63, minutes 63 % 3600 / 60 = 1 and seconds 3, so the result
    // is "0103", shown as "-0103". Hours are dropped.
    const std::string digits = TwoDigits(seconds % 3600 / 60) + TwoDigits(seconds % 60);
    return remaining ? "-" + digits : digits;
}

std::string RotateTitle(std::string_view text) {
    if (text.empty())
        return {};
    std::size_t first = 1;
    // This skips UTF-8 continuation bytes (10xxxxxx), so that a multi-byte character moves as a
    // whole. For "éab" (C3 A9 61 62), first stops at 2 and the result is "ab" + "é". A one-byte
    // first character gives first = 1.
    while (first < text.size() && (static_cast<unsigned char>(text[first]) & 0xC0) == 0x80)
        ++first;
    return std::string(text.substr(first)) + std::string(text.substr(0, first));
}

} // namespace orvel
