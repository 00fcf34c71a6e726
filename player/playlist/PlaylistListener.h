#pragma once
// How the model tells its window, and the engine, what it needs from them.
#include <optional>

namespace orvel::playlist {

// What changed; a window repaints on any of them.
enum PlaylistChange : unsigned {
    kRowsChanged = 1,      // rows added, removed, or a row's title, length or path changed
    kSelectionChanged = 2, // selected flags or the anchor row
    kCurrentChanged = 4,   // the current entry or CurrentPath
    kTabsChanged = 8,      // a playlist created, renamed or closed, or the shown tab changed
    kScrollChanged = 16,   // the first visible row
};

// Receives change notifications. Called on the window thread, synchronously at the end of the
// operation that changed the model, outside the model's lock; it may read the model and call
// its operations (a repaint), but should not start long work.
class PlaylistListener {
public:
    virtual ~PlaylistListener() = default;
    virtual void PlaylistChanged(unsigned changes) = 0;
};

// The playback engine as the playlist sees it. Called on the window thread.
class PlaybackStarter {
public:
    virtual ~PlaybackStarter() = default;
    // Starts playback of PlaylistSet::CurrentPath() (the engine's PlayCurrent), which includes
    // calling PlaylistSet::SyncCurrentToPath() so that the first row holding that path becomes
    // the current entry. Returns the started stream's length in whole seconds (rounded, halves
    // to even), or nothing when the engine knows no length (a stream, a failure); the played
    // row's length is then kept. Must not call back into the operation that started it.
    virtual std::optional<int> PlayCurrent() = 0;
};

} // namespace orvel::playlist
