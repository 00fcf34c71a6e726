#pragma once
// The background loader: one worker thread that walks the shown playlist and replaces the rows'
// titles and lengths with what the tag readers and the video information report.
#include "media/MediaInfo.h"
#include "playlist/PlaylistSet.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace orvel::playlist {

// One pass over the paths of `snapshot`: for a stream the title "Radio Stream: " + URL and the
// length text "Radio"; for an audio file its tags ("Artist - Title", else the file name without
// extension) and length, skipped when the file cannot be read; for a video file the file name
// without extension and the length from the video information. Results go to `deliver` in
// batches: at every row number that is a multiple of 50 (a repaint request) and at the end.
// Stops between rows when `stop` becomes true. Returns the number of results.
int LoaderPass(const LoaderSnapshot& snapshot, media::MediaInfoSource* info,
               const std::function<void(std::vector<LoaderResult>&&)>& deliver,
               const std::atomic<bool>* stop = nullptr);

class TPlaylistThread {
public:
    // Starts the worker at once; it waits for a kick. `resultsReady` is called on the worker
    // thread whenever results were queued in `set` (every 50 rows and at the end of a pass): it
    // must only post a request to the window thread, which then calls set.ApplyLoaderResults()
    // and repaints. It must not block or wait for the window thread. `info` may be null (no
    // readers: nothing changes); it must outlive the thread.
    TPlaylistThread(PlaylistSet& set, media::MediaInfoSource* info,
                    std::function<void()> resultsReady);
    ~TPlaylistThread(); // stops the worker
    TPlaylistThread(const TPlaylistThread&) = delete;
    TPlaylistThread& operator=(const TPlaylistThread&) = delete;

    // Asks for a pass; a kick during a pass causes another full pass. Any thread.
    void KickLoader();
    // Ends the worker: a pass in progress stops after its current row. Waits for the thread.
    void Stop();

    // Passes finished so far, and waiting until no pass runs or is asked for (tests, tools).
    int PassesRun() const { return passes_.load(); }
    bool WaitUntilIdle(std::chrono::milliseconds timeout);

private:
    void Run();
    void RunPass();

    PlaylistSet& set_;
    media::MediaInfoSource* info_;
    std::function<void()> resultsReady_;
    std::mutex mutex_;
    std::condition_variable wake_;
    std::condition_variable idle_;
    bool requested_ = false;
    bool busy_ = false;
    bool terminated_ = false;
    std::atomic<bool> stop_{false};
    std::atomic<int> passes_{0};
    std::thread thread_;
};

} // namespace orvel::playlist
