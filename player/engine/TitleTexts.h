#pragma once
// The texts the main window shows about what plays: the title text (what the taskbar title
// scrolls), the notification-area hint, the scrolling title of the title display, and the four
// digits of the time display. Plain functions; the engine gathers the facts and calls them.
#include "media/Classify.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace orvel {

struct TitleTexts {
    std::string titleText;      // the text the taskbar title scrolls
    std::string trayHint;       // the notification-area icon's hint
    std::string scrollingTitle; // what the title display shows
};

// A local audio file, from its tags and stream.
struct AudioTitleFacts {
    int index = -1;        // current row, -1 for none
    std::string artist;    // media::ArtistText
    std::string titleLine; // media::TitleLine
    int bitRate = 0;       // media::BitRate, kilobits per second
    int sampleRate = 0;    // Hz
    std::uint64_t fileSize = 0;
    std::string lengthText; // media::LengthText of the tag reader's duration
};
TitleTexts AudioTitleTexts(const AudioTitleFacts& facts);

// A video file, from its playlist row.
TitleTexts VideoTitleTexts(int index, const std::string& rowTitle, std::uint64_t fileSize,
                           const std::string& rowLengthText);

// An internet stream, from what the station reported.
TitleTexts StreamTitleTexts(int index, const std::string& streamTitle,
                            const std::string& stationText, const std::string& bitRateText,
                            int sampleRate);

// The time display: remaining time "-MMSS" when not counting (files and videos), otherwise the
// elapsed time "MMSS"; internet streams always show the elapsed time. Minutes are taken within
// the hour (a position of 3 h 2 min 5 s shows "0205"); a negative time counts as 0.
std::string TimeDisplayText(bool counting, media::MediaKind kind, int lengthSeconds,
                            int positionSeconds);

// One step of the scrolling taskbar title: the first character (a whole UTF-8 sequence) moves
// to the end.
std::string RotateTitle(std::string_view text);

} // namespace orvel
