/*
 * Runs loader passes on a single worker thread, on request. KickLoader sets requested_ under
 * mutex_ and wakes Run. Run clears the flag, marks busy_, and calls RunPass with the lock
 * released. RunPass takes a snapshot from the set, and LoaderPass walks it row by row, posting
 * batches back to the set and announcing each one through resultsReady_. Stop sets terminated_ and
 * stop_, which ends the loop and breaks LoaderPass between rows. WaitUntilIdle waits on idle_,
 * which Run signals once no request is pending.
 */
#include "playlist/PlaylistThread.h"

#include "media/Classify.h"
#include "media/Format.h"
#include "media/MediaText.h"
#include "orvel/platform/AtomicFile.h"
#include "orvel/platform/Paths.h"

#include <exception>
#include <utility>

namespace orvel::playlist {
namespace {

// The test is on the row index, and row 0 counts. A found row 0 is therefore delivered alone, rows
// 1 to 50 go out together at i = 50, and so on. Rows that give no result only delay the next
// delivery.
constexpr int kRepaintEvery = 50;

// What one row of a pass finds; false when the row keeps what it has.
bool LoadRow(const std::string& path, media::TagReader* tags, media::VideoLengthReader* video,
             LoaderResult& r) {
    // Streams are tested first, so a URL never reaches the tag or video readers.
    if (media::IsInternetStream(path)) {
        r.title = media::CleanTitle("Radio Stream: " + path);
        r.lengthText = "Radio";
        return true;
    }
    bool found = false;
    // With a null info there is no tag reader, so audio files produce no result.
    if (media::IsAudio(path) && tags) {
        if (!tags->ReadFromFile(path))
            return false; // the file cannot be read: the row keeps its title and length
        const std::string artist = tags->Artist(std::string());
        const std::string title = tags->Title();
        // Artist "A" and title "B" give "A - B". If either one is empty, the base name is used.
        r.title = media::CleanTitle(!artist.empty() && !title.empty()
                                        ? artist + " - " + title
                                        : std::string(media::BaseName(path)));
        r.lengthSeconds = tags->Length();
        r.lengthText = media::LengthText(tags->Length());
        found = true;
    }
    // This is not an else: a path that is both audio and video ends with the video title, and with
    // the video length when a video reader exists.
    if (media::IsVideo(path)) {
        r.title = media::CleanTitle(media::BaseName(path));
        if (video) {
            const int seconds = video->VideoLength(path);
            r.lengthSeconds = seconds;
            r.lengthText = media::LengthText(seconds);
        }
        found = true;
    }
    // False only when the path matched neither class, or when its tags could not be read and it is
    // not video.
    return found;
}

// Run uses this to record a pass that threw. The text is a fixed header line followed by the
// message.
void WriteDebugLog(const char* what) {
    platform::writeFileAtomically(platform::debugLogFile(),
                                  std::string("TPlaylistThread - \n") + what + "\n");
}

} // namespace

int LoaderPass(const LoaderSnapshot& snapshot, media::MediaInfoSource* info,
               const std::function<void(std::vector<LoaderResult>&&)>& deliver,
               const std::atomic<bool>* stop) {
    // One tag reader for the whole pass.
    std::unique_ptr<media::TagReader> tags = info ? info->NewTagReader() : nullptr;
    // The video reader comes from info and is not owned here, unlike the tag reader.
    media::VideoLengthReader* video = info ? info->Video() : nullptr;
    std::vector<LoaderResult> batch;
    int results = 0;
    const int rows = static_cast<int>(snapshot.paths.size());
    for (int i = 0; i < rows; ++i) {
        // Checked only between rows, so a row being read is finished before the pass stops.
        if (stop && stop->load(std::memory_order_relaxed))
            break;
        LoaderResult r;
        r.slot = snapshot.slot;
        r.row = i;
        r.path = snapshot.paths[static_cast<std::size_t>(i)];
        if (LoadRow(r.path, tags.get(), video, r)) {
            batch.push_back(std::move(r));
            ++results;
        }
        // std::exchange hands the filled vector to deliver and leaves batch empty for the next
        // rows.
        if (i % kRepaintEvery == 0 && !batch.empty())
            deliver(std::exchange(batch, {}));
    }
    if (!batch.empty())
        deliver(std::move(batch));
    // The count is of rows that produced a result, not of batches.
    return results;
}

TPlaylistThread::TPlaylistThread(PlaylistSet& set, media::MediaInfoSource* info,
                                 std::function<void()> resultsReady)
    : set_(set), info_(info), resultsReady_(std::move(resultsReady)) {
    // The thread starts in the body, after every member is initialised, because Run reads them at
    // once.
    thread_ = std::thread([this] { Run(); });
}

TPlaylistThread::~TPlaylistThread() {
    // The worker must be joined before set_, the condition variables and the callback are
    // destroyed.
    Stop();
}

void TPlaylistThread::KickLoader() {
    {
        std::lock_guard lock(mutex_);
        // If a pass is running, this makes Run's inner loop start another full pass once it ends.
        requested_ = true;
    }
    wake_.notify_one();
}

void TPlaylistThread::Stop() {
    {
        std::lock_guard lock(mutex_);
        terminated_ = true;
        // stop_ is atomic so that LoaderPass can poll it without mutex_.
        stop_.store(true);
    }
    wake_.notify_one();
    // Prevents a second join when Stop was called before the destructor.
    if (thread_.joinable())
        thread_.join();
}

bool TPlaylistThread::WaitUntilIdle(std::chrono::milliseconds timeout) {
    std::unique_lock lock(mutex_);
    // True once terminated, or when nothing is requested and no pass runs. False on timeout.
    return idle_.wait_for(lock, timeout, [this] { return terminated_ || (!requested_ && !busy_); });
}

void TPlaylistThread::Run() {
    // Nothing may leave the thread's entry: a failure ends the pass, is logged, and the worker
    // waits for the next kick.
    std::unique_lock lock(mutex_);
    while (!terminated_) {
        // The predicate covers spurious wakeups, and it also covers a kick that came before the
        // wait began.
        wake_.wait(lock, [this] { return requested_ || terminated_; });
        while (requested_ && !terminated_) {
            requested_ = false;
            busy_ = true;
            // The lock is released so that KickLoader, Stop and WaitUntilIdle do not block for the
            // length of a pass.
            lock.unlock();
            try {
                RunPass();
            } catch (const std::exception& e) {
                WriteDebugLog(e.what());
            } catch (...) {
                WriteDebugLog("unknown error");
            }
            lock.lock();
            busy_ = false;
            // Counted whether the pass finished, was stopped or threw.
            passes_.fetch_add(1);
        }
        // Waiters are woken only after every pending request has been run.
        idle_.notify_all();
    }
    // Wakes any waiter left after termination, so it sees terminated_.
    idle_.notify_all();
}

void TPlaylistThread::RunPass() {
    // The rows are fixed at the start of the pass. Later changes to the set need another kick.
    const LoaderSnapshot snapshot = set_.TakeLoaderSnapshot();
    LoaderPass(
        snapshot, info_,
        [this](std::vector<LoaderResult>&& results) {
            // This runs on the worker thread. Only resultsReady_ tells the window thread that
            // results are queued.
            set_.PostLoaderResults(std::move(results));
            if (resultsReady_)
                resultsReady_();
        },
        &stop_);
}

} // namespace orvel::playlist
