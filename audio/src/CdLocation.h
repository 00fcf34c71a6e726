#pragma once
// Names of CD audio tracks: "<source>/TrackNN.cda", where <source> is a CD drive's device node or
// a disc image file and NN the track number (see audio.h).
#include <string>

namespace orvel::audio {

struct CdTrackLocation {
    std::string source; // drive or image, without trailing slashes
    int track = 0;      // 1..99
};

// True when the last part of `name` is "TrackNN.cda" (any case, one or two digits, 1..99) below
// a non-empty source. Whether the source is a drive or an image is not checked here.
bool parseCdTrackLocation(const std::string& name, CdTrackLocation& out);

} // namespace orvel::audio
