#pragma once
// The presenting thread of a stream: it shows each decoded picture when the output channel's
// position (the stream's clock) reaches the picture's time, dropping pictures that are late,
// runs the picture options on it and converts it with libswscale, once per shown picture, into
// each surface's back buffer at the size the widget needs. Several sources (mixed pictures) are
// composed into one picture. While the channel does not play, the thread sleeps until something
// changes: nothing ticks on an idle stream.
#include "ColorMath.h"
#include "orvel/vexom.h"
#include "PictureFilter.h"
#include "Queues.h"
#include "Surface.h"

extern "C" {
#include <libswscale/swscale.h>
}

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace orvel::vexom {

enum class Aspect { Letterbox, Crop, Stretch };

class Presenter {
public:
    // clock: the stream time being heard (NaN when unknown); playing: the output channel plays.
    // Both are called on the presenting thread.
    Presenter(std::function<double()> clock, std::function<bool()> playing);
    ~Presenter();
    Presenter(const Presenter&) = delete;
    Presenter& operator=(const Presenter&) = delete;

    void addSource(FrameQueue* queue); // before start()
    void start();
    void stop();

    // Any thread.
    void wake();
    void setPicture(const PictureSettings& settings); // also redraws
    PictureSettings picture() const;
    void setAspect(Aspect aspect);
    void setMixRect(size_t source, MixRect rect);
    void setMixAlpha(size_t source, float alpha);
    void addSurface(std::shared_ptr<Surface> surface);
    void removeSurface(const Surface* surface);
    void redraw();
    VEXOM_STATS stats(bool playing) const;
    // Writes the picture shown now (after the picture options, at its own size) as PNG (".png")
    // or BMP (any other name), through a temporary file renamed over the target.
    bool savePicture(const std::string& path);

private:
    struct Source {
        FrameQueue* queue = nullptr;
        AVFrame* current = nullptr; // the picture shown now
        bool has = false;
        int serial = -1;
        double time = -1;
        MixRect rect{0, 0, 1, 1};
        float alpha = 1.0f;
    };
    // A surface with the presenting thread's conversion state for it (only that thread uses
    // scalers and scratch; a target removed while in use is freed when the thread lets go).
    struct Target {
        std::shared_ptr<Surface> surface;
        std::vector<SwsContext*> scalers; // one per source
        std::vector<QImage> scratch;      // mixed pictures: each source's converted picture
        ~Target();
    };
    void run();
    // Takes the pictures that are due; true when one changed.
    bool advance(double clock, bool playing);
    void render(bool fresh);
    void renderInto(Target& t, const std::vector<AVFrame*>& pictures);
    double nextDue() const;

    std::function<double()> clock_;
    std::function<bool()> playing_;
    std::vector<Source> sources_;
    PictureFilter filter_;
    std::thread thread_;

    mutable std::mutex m_; // settings, targets, wake flags
    std::condition_variable cv_;
    bool stop_ = false;
    bool woken_ = false;
    bool redraw_ = false;
    PictureSettings settings_;
    Aspect aspect_ = Aspect::Letterbox;
    std::vector<std::shared_ptr<Target>> targets_;
    // The presenting thread's own lists, kept so a shown picture allocates nothing.
    std::vector<AVFrame*> pictures_;
    std::vector<std::shared_ptr<Target>> targetsNow_;
    std::vector<MixRect> rects_;
    std::vector<float> alphas_;
    PictureSettings current_; // the presenting thread's copy of settings_

    mutable std::mutex shown_; // what is shown, for stats and saving
    AVFrame* lastShown_ = nullptr;
    uint64_t framesShown_ = 0, framesDropped_ = 0, unpaintedGone_ = 0;
    double shownTime_ = -1;
    double clockTime_ = 0;
};

} // namespace orvel::vexom
