#pragma once
// The media information the running player reads rows with: the tag library's TTagInfo for
// audio files, and video lengths from the companion library's file information.
#include "media/MediaInfo.h"

#include <functional>
#include <memory>
#include <string>

namespace orvel {

// `videoSeconds` answers a video file's length in seconds (Orvel_GetFileInfo); it is called from
// the window thread and the loader thread, possibly at once. Null: video lengths stay unknown.
std::unique_ptr<media::MediaInfoSource>
NewPlayerMediaInfo(std::function<double(const std::string&)> videoSeconds);

} // namespace orvel
