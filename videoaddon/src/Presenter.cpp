/*
 * Shows decoded pictures on time and draws them into every attached surface. A dedicated thread
 * runs `run`, which reads the stream clock, lets `advance` take the pictures that are due from
 * each source's FrameQueue, and has `render` filter source 0 and convert the pictures into each
 * target's back buffer. Then it sleeps until the next picture is due or until something changes.
 * Setters on other threads change shared state under `m_`, set a flag and notify `cv_`. Counters
 * and the last shown picture sit under `shown_`, and where both locks are held, `m_` is always
 * taken first.
 */
#include "Presenter.h"

extern "C" {
#include <libavutil/imgutils.h>
#include <libavutil/pixdesc.h>
}

#include <algorithm>
#include <cmath>
#include <QPainter>
#include <QSaveFile>
#include <QString>

namespace orvel::vexom {

namespace {

// A picture of a new serial (after a seek or at the start) may be shown this much before its
// time, so a paused stream shows where it landed.
constexpr double kFirstPictureLead = 0.25;
// A picture counts as due up to 2 ms before the clock reaches its time; the first picture of a new
// serial gets kFirstPictureLead instead.
constexpr double kLate = 0.002; // tolerance of "due"
// Upper bound on any timed sleep, so a clock that moves unexpectedly is noticed within 50 ms.
constexpr auto kMaxSleep = std::chrono::milliseconds(50);

struct Placement {
    QRect dest;             // in the target, device pixels
    int srcX = 0, srcY = 0; // crop origin in the picture
    int srcW = 0, srcH = 0; // cropped size
};

// Stretch fills the target. Crop scales the picture so it covers the target and cuts the overflow
// from the middle. Letterbox, and Crop on formats it cannot offset into, scales the picture to fit
// and centres it. Width is corrected by the sample aspect ratio, or by 1 when that ratio is unset.
// Example: 1920x1080 into 800x600 letterboxed gives scale 0.4167 and dest (0,75,800,450); cropped
// it gives scale 0.5556, a 1440x1080 crop at x 240.
Placement place(const AVFrame* pic, QSize target, Aspect aspect) {
    Placement p;
    p.srcW = pic->width;
    p.srcH = pic->height;
    const double sar = pic->sample_aspect_ratio.num > 0 && pic->sample_aspect_ratio.den > 0
                           ? av_q2d(pic->sample_aspect_ratio)
                           : 1.0;
    const double pw = pic->width * sar, ph = pic->height;
    const double tw = target.width(), th = target.height();
    if (aspect == Aspect::Stretch) {
        p.dest = QRect(QPoint(0, 0), target);
        return p;
    }
    if (aspect == Aspect::Crop) {
        const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(pic->format));
        // Hardware, bitstream and palette formats have no plane layout that can be offset, so they
        // fall through to letterbox.
        if (d && !(d->flags &
                   (AV_PIX_FMT_FLAG_HWACCEL | AV_PIX_FMT_FLAG_BITSTREAM | AV_PIX_FMT_FLAG_PAL))) {
            const double scale = std::max(tw / pw, th / ph);
            const int cw =
                std::clamp(static_cast<int>(std::lround(tw / scale / sar)), 1, pic->width);
            const int ch = std::clamp(static_cast<int>(std::lround(th / scale)), 1, pic->height);
            // Crop origins are rounded down to a multiple of the chroma subsampling, so the chroma
            // planes start on a whole sample; for 4:2:0 both masks are 1.
            const int alignX = (1 << d->log2_chroma_w) - 1, alignY = (1 << d->log2_chroma_h) - 1;
            p.srcX = ((pic->width - cw) / 2) & ~alignX;
            p.srcY = ((pic->height - ch) / 2) & ~alignY;
            p.srcW = cw;
            p.srcH = ch;
            p.dest = QRect(QPoint(0, 0), target);
            return p;
        }
    }
    const double scale = std::min(tw / pw, th / ph);
    const int w = std::max(1, static_cast<int>(std::lround(pw * scale)));
    const int h = std::max(1, static_cast<int>(std::lround(ph * scale)));
    p.dest = QRect((target.width() - w) / 2, (target.height() - h) / 2, w, h);
    return p;
}

// Converts (part of) `pic` into `image` (already of the destination size).
void convert(SwsContext*& ctx, const AVFrame* pic, const Placement& p, QImage& image) {
    ctx = sws_getCachedContext(ctx, p.srcW, p.srcH, static_cast<AVPixelFormat>(pic->format),
                               image.width(), image.height(), AV_PIX_FMT_RGB32, SWS_BILINEAR,
                               nullptr, nullptr, nullptr);
    if (!ctx)
        return;
    const uint8_t* src[4] = {pic->data[0], pic->data[1], pic->data[2], pic->data[3]};
    // A crop moves each plane's start pointer by whole rows and whole pixel steps. Planes 1 and 2
    // use the subsampled coordinates, while planes 0 and 3 use full ones.
    if (p.srcX || p.srcY) {
        const AVPixFmtDescriptor* d = av_pix_fmt_desc_get(static_cast<AVPixelFormat>(pic->format));
        int steps[4] = {0};
        av_image_fill_max_pixsteps(steps, nullptr, d);
        for (int i = 0; i < 4 && src[i]; ++i) {
            const bool chroma = i == 1 || i == 2;
            const int x = chroma ? p.srcX >> d->log2_chroma_w : p.srcX;
            const int y = chroma ? p.srcY >> d->log2_chroma_h : p.srcY;
            src[i] +=
                static_cast<ptrdiff_t>(y) * pic->linesize[i] + static_cast<ptrdiff_t>(x) * steps[i];
        }
    }
    uint8_t* dst[4] = {image.bits(), nullptr, nullptr, nullptr};
    const int dstStride[4] = {static_cast<int>(image.bytesPerLine()), 0, 0, 0};
    // The whole cropped height is one slice starting at row 0, with the picture's own strides.
    sws_scale(ctx, src, pic->linesize, 0, p.srcH, dst, dstStride);
}

} // namespace

Presenter::Presenter(std::function<double()> clock, std::function<bool()> playing)
    : clock_(std::move(clock)), playing_(std::move(playing)), lastShown_(av_frame_alloc()) {}

Presenter::Target::~Target() {
    for (SwsContext* c : scalers)
        sws_freeContext(c);
}

// The thread is stopped first, because it uses the sources' frames and the targets' scalers.
Presenter::~Presenter() {
    stop();
    for (auto& s : sources_)
        av_frame_free(&s.current);
    // Clearing the targets runs ~Target for each one no longer shared, which frees its scalers.
    targets_.clear();
    av_frame_free(&lastShown_);
}

// The queue's listener wakes the thread whenever a picture arrives or the queue is flushed.
void Presenter::addSource(FrameQueue* queue) {
    Source s;
    s.queue = queue;
    s.current = av_frame_alloc();
    sources_.push_back(s);
    queue->setListener([this] { wake(); });
}

void Presenter::start() {
    // A second call does nothing while the thread still runs.
    if (!thread_.joinable())
        thread_ = std::thread([this] { run(); });
}

void Presenter::stop() {
    {
        std::lock_guard<std::mutex> lock(m_);
        stop_ = true;
        cv_.notify_all();
    }
    // The join happens after `m_` is released, because `run` must take `m_` again to see stop_ and
    // leave its loop.
    if (thread_.joinable())
        thread_.join();
}

void Presenter::wake() {
    std::lock_guard<std::mutex> lock(m_);
    woken_ = true;
    cv_.notify_all();
}

void Presenter::redraw() {
    std::lock_guard<std::mutex> lock(m_);
    redraw_ = true;
    cv_.notify_all();
}

void Presenter::setPicture(const PictureSettings& settings) {
    std::lock_guard<std::mutex> lock(m_);
    // The version is counted from the stored settings, not the caller's, so each call is a new
    // version and `render` copies it. Example: stored 3, passed 0, kept 4.
    const uint64_t version = settings_.version + 1;
    settings_ = settings;
    settings_.version = version;
    redraw_ = true;
    cv_.notify_all();
}

PictureSettings Presenter::picture() const {
    std::lock_guard<std::mutex> lock(m_);
    return settings_;
}

void Presenter::setAspect(Aspect aspect) {
    std::lock_guard<std::mutex> lock(m_);
    aspect_ = aspect;
    redraw_ = true;
    cv_.notify_all();
}

void Presenter::setMixRect(size_t source, MixRect rect) {
    std::lock_guard<std::mutex> lock(m_);
    if (source < sources_.size())
        sources_[source].rect = rect;
    redraw_ = true;
    cv_.notify_all();
}

void Presenter::setMixAlpha(size_t source, float alpha) {
    std::lock_guard<std::mutex> lock(m_);
    if (source < sources_.size())
        sources_[source].alpha = alpha;
    redraw_ = true;
    cv_.notify_all();
}

void Presenter::addSurface(std::shared_ptr<Surface> surface) {
    // The Target is built outside the lock, with one null scaler and one empty scratch image for
    // each source added so far; renderInto indexes them by source.
    auto t = std::make_shared<Target>();
    t->surface = std::move(surface);
    t->scalers.assign(sources_.size(), nullptr);
    t->scratch.resize(sources_.size());
    std::lock_guard<std::mutex> lock(m_);
    targets_.push_back(std::move(t));
    redraw_ = true;
    cv_.notify_all();
}

void Presenter::removeSurface(const Surface* surface) {
    std::lock_guard<std::mutex> lock(m_);
    for (auto it = targets_.begin(); it != targets_.end(); ++it) {
        if ((*it)->surface.get() == surface) {
            std::lock_guard<std::mutex> s(shown_);
            // The removed surface's unpainted count is carried into unpaintedGone_, so `stats`
            // keeps counting it after the target is gone.
            unpaintedGone_ += (*it)->surface->unpainted();
            // Only the list's reference is dropped; if the thread holds the target in targetsNow_,
            // it is freed when the thread clears that list.
            targets_.erase(it);
            return;
        }
    }
}

VEXOM_STATS Presenter::stats(bool playing) const {
    uint64_t unpainted = 0;
    {
        std::lock_guard<std::mutex> lock(m_);
        for (const auto& t : targets_)
            unpainted += t->surface->unpainted();
    }
    std::lock_guard<std::mutex> lock(shown_);
    // Dropped pictures are the ones replaced before being shown, plus those surfaces never
    // painted, whether attached or removed.
    return VEXOM_STATS{framesShown_, framesDropped_ + unpainted + unpaintedGone_, shownTime_,
                       clockTime_, playing ? 1u : 0u};
}

// The earliest head time over all sources, or INFINITY when every queue is empty. `peek` discards
// pictures of older serials first.
double Presenter::nextDue() const {
    double next = INFINITY;
    for (const auto& s : sources_) {
        if (const FrameQueue::Item* it = s.queue->peek())
            next = std::min(next, it->time);
    }
    return next;
}

bool Presenter::advance(double clock, bool playing) {
    (void)playing;
    bool changed = false;
    for (auto& s : sources_) {
        FrameQueue::Item meta;
        bool took = false;
        // Takes every due picture in turn and keeps only the last. Example: clock 10.0 and a queue
        // at 9.96, 9.98 and 10.0 takes all three, counts two drops and shows 10.0.
        for (;;) {
            const FrameQueue::Item* it = s.queue->peek();
            if (!it)
                break;
            const bool first = it->serial != s.serial;
            const bool due =
                std::isnan(clock) ? first : it->time <= clock + (first ? kFirstPictureLead : kLate);
            if (!due)
                break;
            if (took && !first) {
                std::lock_guard<std::mutex> lock(shown_);
                ++framesDropped_; // replaced by a later picture before it was shown
            }
            s.queue->pop(s.current, meta);
            // Once taken, the new serial becomes the source's own, so the pictures after it need
            // the tight kLate tolerance.
            s.serial = meta.serial;
            s.time = meta.time;
            s.has = true;
            took = true;
        }
        changed = changed || took;
    }
    return changed;
}

// Does nothing while the surface has no size or source 0 has no picture.
void Presenter::renderInto(Target& t, const std::vector<AVFrame*>& pictures) {
    const QSize size = t.surface->targetSize();
    if (size.isEmpty() || pictures.empty() || !pictures[0])
        return;
    Aspect aspect;
    {
        // Aspect, rectangles and alphas are copied under the lock into reused vectors, so the
        // setters can change them while the conversion runs unlocked.
        std::lock_guard<std::mutex> lock(m_);
        aspect = aspect_;
        rects_.clear();
        alphas_.clear();
        for (const Source& s : sources_) {
            rects_.push_back(s.rect);
            alphas_.push_back(s.alpha);
        }
    }
    if (pictures.size() == 1) {
        const Placement p = place(pictures[0], size, aspect);
        // A single source gets a back buffer only the size of its placement, and only that
        // rectangle is presented.
        QImage& img = t.surface->backBuffer(p.dest.size());
        convert(t.scalers[0], pictures[0], p, img);
        t.surface->present(p.dest);
        return;
    }
    // Mixed pictures: the first one's letter box is the frame each picture's rectangle is
    // relative to; later pictures are painted over earlier ones with their opacity.
    const Placement base = place(pictures[0], size, Aspect::Letterbox);
    QImage& img = t.surface->backBuffer(size);
    img.fill(Qt::black);
    QPainter painter(&img);
    for (size_t i = 0; i < pictures.size(); ++i) {
        if (!pictures[i])
            continue;
        const MixRect& r = rects_[i];
        // A MixRect holds fractions of the base letter box. Example: base (0,75,800,450) with rect
        // 0.5,0.5,1,1 gives (400,300,400,225).
        const QRect dest(
            base.dest.x() + static_cast<int>(std::lround(r.left * base.dest.width())),
            base.dest.y() + static_cast<int>(std::lround(r.top * base.dest.height())),
            std::max(1, static_cast<int>(std::lround((r.right - r.left) * base.dest.width()))),
            std::max(1, static_cast<int>(std::lround((r.bottom - r.top) * base.dest.height()))));
        if (r.right <= r.left || r.bottom <= r.top)
            continue;
        QImage& scratch = t.scratch[i];
        // The scratch image is reallocated only when the rectangle's size changes.
        if (scratch.size() != dest.size())
            scratch = QImage(dest.size(), QImage::Format_RGB32);
        Placement whole;
        whole.srcW = pictures[i]->width;
        whole.srcH = pictures[i]->height;
        convert(t.scalers[i], pictures[i], whole, scratch);
        painter.setOpacity(std::clamp(alphas_[i], 0.0f, 1.0f));
        painter.drawImage(dest, scratch);
    }
    // Painting is ended before `present`, so the buffer is complete when handed over.
    painter.end();
    t.surface->present(QRect(QPoint(0, 0), size));
}

void Presenter::render(bool fresh) {
    {
        std::lock_guard<std::mutex> lock(m_);
        if (current_.version != settings_.version)
            current_ = settings_; // copied only when it changed
    }
    const PictureSettings& settings = current_;
    std::vector<AVFrame*>& pictures = pictures_;
    pictures.clear();
    for (size_t i = 0; i < sources_.size(); ++i) {
        Source& s = sources_[i];
        if (!s.has) {
            pictures.push_back(nullptr);
            continue;
        }
        // Only source 0 goes through the picture options; the other sources are mixed in
        // unfiltered. A source with no picture yet stays null and is skipped.
        pictures.push_back(i == 0 ? filter_.process(s.current, settings) : s.current);
    }
    if (pictures.empty() || !pictures[0])
        return;
    {
        std::lock_guard<std::mutex> lock(shown_);
        // The filter's output is only valid until its next call, so lastShown_ takes its own
        // reference for `savePicture`.
        av_frame_unref(lastShown_);
        av_frame_ref(lastShown_, pictures[0]);
        // Redraws of the same picture are not counted as shown.
        if (fresh)
            ++framesShown_;
        shownTime_ = sources_[0].time;
    }
    {
        std::lock_guard<std::mutex> lock(m_);
        // Targets are snapshotted so every surface is drawn without holding `m_`.
        targetsNow_ = targets_;
    }
    for (auto& t : targetsNow_)
        renderInto(*t, pictures);
    targetsNow_.clear();
}

void Presenter::run() {
    std::unique_lock<std::mutex> lock(m_);
    while (!stop_) {
        // The flags are consumed under the lock and the work runs unlocked. A flag set during that
        // work is seen when the lock is retaken, so that wake-up is not lost.
        const bool redraw = redraw_;
        redraw_ = false;
        woken_ = false;
        lock.unlock();

        const double clock = clock_();
        const bool playing = playing_();
        {
            std::lock_guard<std::mutex> s(shown_);
            // An unknown clock leaves the last known clock time in the stats.
            if (!std::isnan(clock))
                clockTime_ = clock;
        }
        const bool changed = advance(clock, playing);
        // A new picture, or the one shown now made again (settings or sizes changed).
        if (changed || (redraw && !sources_.empty() && sources_[0].has))
            render(changed);
        const double next = nextDue();

        lock.lock();
        // Something changed while the lock was released, so the loop goes round again without
        // waiting.
        if (stop_ || redraw_ || woken_)
            continue;
        if (playing && std::isfinite(next) && !std::isnan(clock)) {
            // Sleeps until the next picture is due, for at least 1 ms and at most kMaxSleep.
            // Example: next 10.040 at clock 10.0 waits 40 ms, while next 11.0 waits 50 ms.
            const auto wait = std::chrono::duration<double>(std::max(0.001, next - clock));
            cv_.wait_for(
                lock, std::min<std::chrono::nanoseconds>(
                          std::chrono::duration_cast<std::chrono::nanoseconds>(wait), kMaxSleep));
        } else if (playing && std::isfinite(next)) {
            // Playing without a known clock: the thread polls every kMaxSleep.
            cv_.wait_for(lock, kMaxSleep);
        } else {
            // Nothing is due until the channel plays or a picture arrives: sleep until told.
            cv_.wait(lock, [&] { return stop_ || redraw_ || woken_; });
        }
    }
}

// The shown picture is referenced under the lock, then converted outside it at full size with a
// scaler used once. QSaveFile writes a temporary file and `commit` renames it over the target. The
// result is false when nothing has been shown yet or when any step fails.
bool Presenter::savePicture(const std::string& path) {
    AVFrame* pic = av_frame_alloc();
    {
        std::lock_guard<std::mutex> lock(shown_);
        if (lastShown_->data[0])
            av_frame_ref(pic, lastShown_);
    }
    bool ok = false;
    if (pic->data[0] && pic->width > 0 && pic->height > 0) {
        QImage image(pic->width, pic->height, QImage::Format_RGB32);
        SwsContext* ctx = nullptr;
        Placement whole;
        whole.srcW = pic->width;
        whole.srcH = pic->height;
        convert(ctx, pic, whole, image);
        sws_freeContext(ctx);
        const QString name = QString::fromStdString(path);
        const char* format = name.endsWith(".png", Qt::CaseInsensitive) ? "PNG" : "BMP";
        QSaveFile file(name);
        ok = file.open(QIODevice::WriteOnly) && image.save(&file, format) && file.commit();
    }
    av_frame_free(&pic);
    return ok;
}

} // namespace orvel::vexom
