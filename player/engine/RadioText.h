#pragma once
// What an internet radio station says about itself: the station name and bit rate in its response
// headers, the song title in its metadata packets. Plain functions over the texts the audio
// library hands out; they read only within the text given and never throw.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace orvel {

// Radio status codes, as the connection reports them to the main window.
enum RadioStatusCode : int {
    kRadioConnecting = 0, // -
    kRadioFailed = 1,     // -
    kRadioBuffering = 2,  // percent
    kRadioStation = 3,    // station name
    kRadioBitRate = 4,    // "bitrate: " + the header's value
    kRadioTitle = 7,      // the song title
    kRadioStatusLine = 8, // one response line of the server
};

// The title in a metadata packet such as "StreamTitle='Artist - Song';StreamUrl='';": the text
// from the quote after "StreamTitle=" to the first "';" after it, or to the end of the packet
// when no "';" follows. Nothing when the packet holds no "StreamTitle=".
std::optional<std::string> ReadStreamTitle(std::string_view packet);

// One report a header line gives.
struct StationHeader {
    int code = 0; // kRadioStation or kRadioBitRate
    std::string text;
};

// The reports of a block of header lines (each line ended by a NUL, the block by an empty line or
// by the end of `block`), in the order of the lines: a line beginning with "icy-name:" gives the
// station name (the rest of the line), one beginning with "icy-br:" gives "bitrate: " and the rest
// of the line. Nothing is trimmed.
std::vector<StationHeader> StationHeaders(std::string_view block);

// The header block the library hands out ("line\0line\0\0"), read up to its empty line.
std::string_view HeaderBlock(const char* lines);

// A station's text for the display and the playlist: stations send 8-bit text in no declared
// encoding, so text that is not valid UTF-8 is read as ISO-8859-1; control characters become
// spaces.
std::string StationText(std::string_view text);

} // namespace orvel
