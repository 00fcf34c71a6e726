#pragma once
// CDXGraph: one video stream's pipeline. One or more sources (several for mixed pictures, or a
// DVD), each with its demultiplexing thread and a video decoder, one audio renderer whose output
// channel is the stream's handle, and a presenting thread drawing into renderer widgets.
//
// Threads: building, options and windows on the application's thread; the function block's
// entries on the audio library's threads (they only touch the renderer's clock and the sources'
// seek requests); shutdown on whichever thread frees the stream.
#include "AudioRenderer.h"
#include "MediaSource.h"
#include "Presenter.h"
#include "Settings.h"
#include "StageOptions.h"
#include "VideoDecoder.h"

#include <QPointer>

#include <memory>
#include <string>
#include <vector>

namespace orvel::vexom {

class RendererWidget;

class Graph : public std::enable_shared_from_this<Graph> {
public:
    // Takes the process-wide renderer mode and video output flag as they are now.
    static std::shared_ptr<Graph> create(uint32_t flags);
    ~Graph();
    Graph(const Graph&) = delete;
    Graph& operator=(const Graph&) = delete;

    // ---- building (application thread), before finish() ----
    bool addFile(const std::string& path, int& error);
    bool addUrl(const std::string& url, uint32_t timeoutMs, int& error);
    bool addDvd(const std::string& device, int& error);
    // Makes the audio renderer and the output channel; `inst` answers the function block.
    bool finish(const OA_ADDON_FUNCTIONS* funcs, void* inst, int& error);
    size_t sourceCount() const { return sources_.size(); }

    OA_CHANNEL handle() const { return renderer_.output(); }
    RendererMode mode() const { return mode_; }
    bool isDvd() const { return dvd_ != nullptr; }
    AudioRenderer& renderer() { return renderer_; }

    // ---- the function block (audio library threads) ----
    int64_t lengthBytes() const;
    int64_t positionBytes(int64_t libraryBytes);
    bool canSeekTo(int64_t bytes) const;
    int64_t seekTo(int64_t bytes); // -1 when the source cannot seek

    // ---- control (application thread) ----
    void ensureStarted();
    double lengthSeconds() const;
    double positionSeconds();
    bool setPositionSeconds(uint64_t seconds);
    VEXOM_INFO info() const;
    void* formatContext() const;
    VEXOM_STATS stats();

    // ---- windows and picture (GUI thread for windows) ----
    bool setWindow(void* window);
    bool resizeWindow(int left, int top, int width, int height);
    bool setFullscreen(bool on);
    int addWindow(void* window);
    bool hasPicture() const { return pictureSource_ != nullptr; }
    bool setOption(int option, uint32_t value, void* pointer);
    bool setTextOverlay(const char* text, float x, float y, int red, int green, int blue);
    bool mixOption(int option, int stream, int value, int left, int top, int right, int bottom);

    // ---- stages ----
    struct Stage {
        std::string name;
        bool hasPages;
    };
    std::vector<Stage> stages() const;
    bool showStageOptions(int index, void* parent);

    // ---- DVD ----
    bool dvdCommand(int option);
    // Where the disc is heard now.
    VEXOM_DVDLOCATION dvdLocation();

    // Stops every thread and frees what the stream holds, its widgets included (deleted on the
    // GUI thread). `freeOutput`: also free the output channel (not when the audio library is
    // freeing it). Idempotent; any thread.
    void shutdown(bool freeOutput);

private:
    struct Slot;
    class SlotListener;
    explicit Graph(uint32_t flags);
    bool addSource(std::unique_ptr<MediaSource> source, int& error);
    void seekAll(int serial, double seconds);
    int jumped(double seconds);
    void updatePicture(const std::function<void(PictureSettings&)>& change);
    RendererWidget* makeWidget(QWidget* parent);
    StageOptions stageOptions(int index);

    uint32_t flags_;
    RendererMode mode_;
    bool videoOutput_;
    std::vector<std::unique_ptr<Slot>> sources_;
    Slot* audioSource_ = nullptr;
    Slot* pictureSource_ = nullptr; // the first source with a decoded picture
    DvdInput* dvd_ = nullptr;
    AudioRenderer renderer_;
    std::shared_ptr<Presenter> presenter_;
    std::atomic<int> serial_{0};
    std::atomic<bool> started_{false};
    std::mutex startMutex_;
    std::atomic<bool> down_{false};
    std::mutex downMutex_;

    // Stage snapshots taken before the threads start.
    std::vector<OptionRow> sourceRows_, videoRows_, audioRows_, resamplerRows_, scalerRows_;

    // Windows (GUI thread).
    QPointer<QWidget> window_;
    std::vector<QPointer<RendererWidget>> widgets_; // [0]: the main picture, then extra windows
    QRect placement_;
    bool placed_ = false;
};

} // namespace orvel::vexom
