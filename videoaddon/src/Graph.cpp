/*
 * Builds and runs one stream's playback pipeline. Sources are added one at a time, then finish()
 * opens the audio renderer, takes snapshots of each stage's options and ties a presenter to the
 * renderer's clock; the demultiplexing, decoding and presenting threads start only on the first
 * ensureStarted() call. Each seek or jump takes a new serial that the renderer, the frame queues
 * and the sources all carry, so stale frames and landings can be told apart. The first source with
 * a decoded picture drives the windows and picture options, and the first with sound feeds the
 * renderer. shutdown() runs once and aborts every queue before stopping the threads.
 */
#include "Graph.h"
#include "GraphParts.h"

#include "Host.h"
#include "RendererWidget.h"

extern "C" {
#include <libavfilter/avfilter.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <cmath>
#include <QApplication>
#include <QThread>

namespace orvel::vexom {

std::shared_ptr<Graph> Graph::create(uint32_t flags) {
    return std::shared_ptr<Graph>(new Graph(flags));
}

Graph::Graph(uint32_t flags)
    : flags_(flags), mode_(settings().mode.load()), videoOutput_(settings().videoOutput.load()) {}

Graph::~Graph() {
    // Passing false leaves the output channel alone; when shutdown already ran, this call returns
    // at once.
    shutdown(false);
}

bool Graph::addSource(std::unique_ptr<MediaSource> source, int& error) {
    auto slot = std::make_unique<Slot>();
    slot->source = std::move(source);
    if (AVStream* st = slot->source->videoStream()) {
        slot->video = std::make_unique<VideoDecoder>(*slot->source, st);
        // A failed open drops only the decoder; the source stays and may still give sound.
        if (!slot->video->open())
            slot->video.reset(); // a picture this FFmpeg cannot decode: sound only
    }
    const bool hasSound = slot->source->audioStream() != nullptr;
    const bool hasPictureInfo = slot->source->pictureInfo() != nullptr;
    // A source is refused only when it has no decoded picture and no sound. A source that has
    // picture info with video output off is still accepted, because its length can still drive the
    // clock.
    if (!slot->video && !hasSound && !(hasPictureInfo && !videoOutput_)) {
        error = VEXOM_ERROR_OPEN;
        return false;
    }
    if (!pictureSource_ && slot->video)
        pictureSource_ = slot.get();
    // Only the first source with sound feeds the renderer; every other source is told not to use
    // its audio, so one stream is heard.
    if (!audioSource_ && hasSound)
        audioSource_ = slot.get();
    else
        slot->source->useAudio(false);
    // The listener keeps references to this graph and the slot, which stays at the same address
    // because sources_ owns it through a unique_ptr.
    slot->listener = std::make_unique<SlotListener>(*this, *slot);
    if (slot->source->dvd())
        dvd_ = slot->source->dvd();
    sources_.push_back(std::move(slot));
    return true;
}

bool Graph::addFile(const std::string& path, int& error) {
    auto s = MediaSource::openFile(path, videoOutput_, error);
    return s && addSource(std::move(s), error);
}

bool Graph::addUrl(const std::string& url, uint32_t timeoutMs, int& error) {
    auto s = MediaSource::openUrl(url, videoOutput_, timeoutMs, error);
    return s && addSource(std::move(s), error);
}

bool Graph::addDvd(const std::string& device, int& error) {
    auto dvd = DvdInput::open(device, error);
    if (!dvd)
        return false;
    auto s = MediaSource::openDvd(std::move(dvd), videoOutput_, error);
    if (!s)
        return false;
    if (!addSource(std::move(s), error)) {
        // A disc that opens but has neither a picture nor sound is reported as a graph error, not
        // as an open error.
        error = VEXOM_ERROR_GRAPH;
        return false;
    }
    return true;
}

bool Graph::finish(const OA_ADDON_FUNCTIONS* funcs, void* inst, int& error) {
    // Set first so that each early return below reports an open error.
    error = VEXOM_ERROR_OPEN;
    if (sources_.empty())
        return false;
    MediaSource* first = sources_.front()->source.get();
    AVStream* sound = audioSource_ ? audioSource_->source->audioStream() : nullptr;
    // If the sound cannot be opened but a picture exists, playback falls back to picture only, and
    // the renderer is opened again with no sound.
    if (!renderer_.open(audioSource_ ? audioSource_->source.get() : nullptr, sound, flags_)) {
        if (!pictureSource_)
            return false;
        audioSource_->source->useAudio(false); // undecodable sound under a picture: picture only
        audioSource_ = nullptr;
        renderer_.open(nullptr, nullptr, flags_);
    }
    // The length always comes from the first source, whichever source gives the sound or the
    // picture.
    const double length = first->duration();
    if (pictureSource_) {
        renderer_.setHasPicture(true);
    } else if (first->pictureInfo() && length > 0) {
        // A picture that is not decoded (video output off): the clock runs to its length.
        renderer_.setHasPicture(true);
        // Serial 0 is the first playback before any seek; the clock runs to the end of the file
        // even though no frame is decoded.
        renderer_.setPictureEnd(0, length);
    }

    // What the options dialogs show, read before any thread uses these objects.
    sourceRows_ = readOptions(first->format(), AV_OPT_FLAG_DECODING_PARAM, false);
    if (pictureSource_)
        videoRows_ =
            readOptions(pictureSource_->video->context(), AV_OPT_FLAG_DECODING_PARAM, false);
    if (renderer_.decoder())
        audioRows_ = readOptions(renderer_.decoder(), AV_OPT_FLAG_DECODING_PARAM, false);
    if (renderer_.resampler())
        resamplerRows_ = readOptions(renderer_.resampler(), 0, false);
    // A temporary scaler set to bilinear is made only so its options can be read, and it is freed
    // at once.
    if (SwsContext* sc = sws_alloc_context()) {
        av_opt_set(sc, "sws_flags", "bilinear", 0);
        scalerRows_ = readOptions(sc, 0, false);
        sws_freeContext(sc);
    }

    presenter_ =
        std::make_shared<Presenter>([this] { return renderer_.now(); },
                                    [this] {
                                        // The presenter counts a stalled channel as playing, as
                                        // stats() does.
                                        const uint32_t a = OA_ChannelIsActive(renderer_.output());
                                        return a == OA_ACTIVE_PLAYING || a == OA_ACTIVE_STALLED;
                                    });
    for (auto& s : sources_) {
        if (s->video)
            presenter_->addSource(&s->frames);
    }
    std::weak_ptr<Presenter> p = presenter_;
    // The clock listener holds only a weak pointer, so the renderer never keeps the presenter
    // alive after the graph drops it.
    renderer_.setClockListener([p] {
        if (auto pr = p.lock())
            pr->wake();
    });
    // Threads start on the renderer's first use, or on a window, seek or DVD call, whichever comes
    // first.
    renderer_.setFirstUse([this] { ensureStarted(); });
    if (!renderer_.createChannels(funcs, inst))
        return false;
    error = VEXOM_OK;
    return true;
}

void Graph::ensureStarted() {
    std::lock_guard<std::mutex> lock(startMutex_);
    // The mutex together with started_ makes the start happen once. down_ stops a start after
    // shutdown, and without a presenter finish() did not succeed.
    if (started_.load() || down_.load() || !presenter_)
        return;
    started_.store(true);
    for (auto& s : sources_) {
        MediaSource* src = s->source.get();
        // Taking a packet off either queue wakes that source's demultiplexer so it can refill the
        // queue.
        s->videoQ.setOnTake([src] { src->wake(); });
        s->audioQ.setOnTake([src] { src->wake(); });
        // Only the audio source receives an audio queue, and only sources with a decoder receive a
        // video queue.
        src->start(s->video ? &s->videoQ : nullptr, s.get() == audioSource_ ? &s->audioQ : nullptr,
                   s->listener.get());
        if (s->video) {
            Slot* slot = s.get();
            std::weak_ptr<Presenter> p = presenter_;
            s->video->start(
                &s->videoQ, &s->frames,
                [this, slot, p](int serial, double end) {
                    // Only the main picture's source moves the renderer's picture end, but every
                    // decoder wakes the presenter.
                    if (slot == pictureSource_)
                        renderer_.setPictureEnd(serial, end);
                    if (auto pr = p.lock())
                        pr->wake();
                },
                [this, slot](int serial, double until) {
                    if (slot == pictureSource_)
                        renderer_.notePictureDecoded(serial, until);
                });
        }
    }
    if (audioSource_)
        renderer_.start(&audioSource_->audioQ);
    presenter_->start();
}

void Graph::shutdown(bool freeOutput) {
    // exchange sets the flag and returns the old value in one step, so a second caller on any
    // thread returns here.
    if (down_.exchange(true))
        return;
    {
        // Taking the lock and releasing it at once waits for any ensureStarted() already running,
        // so shutdown never stops threads that are still being started.
        std::lock_guard<std::mutex> lock(startMutex_); // no start can be half done
    }
    if (presenter_)
        presenter_->stop();
    for (auto& s : sources_) {
        // Aborting the queues first wakes threads blocked on them, so the stop calls that follow
        // do not wait on a full or empty queue.
        s->videoQ.abort();
        s->audioQ.abort();
        s->frames.abort();
        s->source->stop();
        if (s->video)
            s->video->stop();
    }
    renderer_.stop();
    const OA_CHANNEL output = renderer_.output();
    // Widgets live on the GUI thread.
    const bool onGui = qApp && QThread::currentThread() == qApp->thread();
    for (auto& w : widgets_) {
        if (!w)
            continue;
        // Off the GUI thread a widget is only scheduled for deletion; the QPointer skips widgets
        // that their parent window already deleted.
        if (onGui)
            delete w.data();
        else
            w->deleteLater();
    }
    widgets_.clear();
    if (freeOutput && output)
        OA_StreamFree(output); // its free entry finds this graph already down
}

// ---- function block ----------------------------------------------------------------------------

double Graph::lengthSeconds() const {
    return sources_.empty() ? 0 : sources_.front()->source->duration();
}

int64_t Graph::lengthBytes() const {
    const double d = lengthSeconds();
    const uint32_t fb = renderer_.frameBytes();
    // Length in bytes is seconds times sample rate, rounded, times bytes per frame: 10 s at 44100
    // Hz with 4-byte frames gives 441000 × 4 = 1764000.
    return d > 0 ? static_cast<int64_t>(std::llround(d * renderer_.rate())) * fb : 0;
}

int64_t Graph::positionBytes(int64_t libraryBytes) {
    // The library's byte count becomes a time on the renderer's clock, then bytes again, clamped
    // at 0 and kept to whole frames: 2.5 s at 44100 Hz and 4 bytes gives 110250 × 4 = 441000.
    noteRawPosition(libraryBytes);
    const double t = renderer_.timeAtBytes(libraryBytes);
    return std::max<int64_t>(0, std::llround(t * renderer_.rate())) * renderer_.frameBytes();
}

bool Graph::canSeekTo(int64_t bytes) const {
    // Only positions in [0, lengthBytes()) are accepted, so an unknown length of 0 rules out every
    // seek.
    return bytes >= 0 && bytes < lengthBytes() && !sources_.empty() &&
           sources_.front()->source->seekable();
}

int64_t Graph::seekTo(int64_t bytes) {
    if (sources_.empty() || !sources_.front()->source->seekable())
        return -1;
    // Bytes back to seconds: 1764000 / (44100 × 4) = 10.0 s.
    const double seconds = static_cast<double>(bytes) /
                           (static_cast<double>(renderer_.rate()) * renderer_.frameBytes());
    // The new serial goes to the renderer before the sources, so it is ready for their landing
    // reports under that serial.
    const int serial = ++serial_;
    renderer_.beginSeek(serial, seconds, bytes);
    seekAll(serial, seconds);
    return bytes;
}

void Graph::seekAll(int serial, double seconds) {
    ensureStarted();
    for (auto& s : sources_) {
        // Frames are flushed before the source seeks, so no frame from before the seek is shown
        // under the new serial.
        s->frames.flush(serial);
        s->source->seek(seconds, serial);
    }
}

int Graph::jumped(double seconds) {
    // A jump the source reports, such as a DVD chapter change, takes a new serial like a seek; the
    // serial goes back to the source to tag what it reads next.
    const int serial = ++serial_;
    renderer_.jump(serial, seconds);
    for (auto& s : sources_)
        s->frames.flush(serial);
    if (presenter_)
        presenter_->wake();
    return serial;
}

// ---- control -----------------------------------------------------------------------------------

double Graph::positionSeconds() {
    const double t = renderer_.now();
    // Before the clock has a time it gives NaN; that, and any negative time, reads as 0.
    return std::isnan(t) ? 0 : std::max(0.0, t);
}

bool Graph::setPositionSeconds(uint64_t seconds) {
    const double bytes = static_cast<double>(seconds) * renderer_.rate() * renderer_.frameBytes();
    // Keeps the byte count below the signed 64-bit limit of about 9.22e18 before converting.
    if (bytes > 9e18)
        return false;
    // Rounded down to a whole frame: 3 s at 48000 Hz with 8-byte frames gives 1152000, already a
    // multiple of 8.
    const uint64_t pos =
        static_cast<uint64_t>(bytes) / renderer_.frameBytes() * renderer_.frameBytes();
    if (!OA_ChannelSetPosition(handle(), pos, OA_POS_BYTE))
        return false;
    // Waits up to 5 s for the landing of the newest serial; the result of the wait is not checked,
    // so the call succeeds even if the wait runs out.
    renderer_.waitLanding(serial_.load(), std::chrono::seconds(5));
    return true;
}

VEXOM_INFO Graph::info() const {
    VEXOM_INFO info{0, 0, 0};
    const AVStream* st = nullptr;
    for (const auto& s : sources_) {
        // The first source that has picture info gives the size and rate, whether or not its
        // picture is decoded.
        if ((st = s->source->pictureInfo()))
            break;
    }
    if (!st)
        return info;
    info.width = st->codecpar->width;
    info.height = st->codecpar->height;
    // The average frame rate is used when known, else the base rate; 25/1 gives 0.04 s per frame.
    const AVRational rate = st->avg_frame_rate.num > 0 ? st->avg_frame_rate : st->r_frame_rate;
    if (rate.num > 0 && rate.den > 0)
        info.avgTimePerFrame = av_q2d(av_inv_q(rate));
    return info;
}

void* Graph::formatContext() const {
    return sources_.empty() ? nullptr : sources_.front()->source->format();
}

VEXOM_STATS Graph::stats() {
    const uint32_t a = OA_ChannelIsActive(handle());
    // With no presenter the stats are zeros with -1 in the third field.
    return presenter_ ? presenter_->stats(a == OA_ACTIVE_PLAYING || a == OA_ACTIVE_STALLED)
                      : VEXOM_STATS{0, 0, -1, 0, 0};
}

// ---- windows -----------------------------------------------------------------------------------

RendererWidget* Graph::makeWidget(QWidget* parent) {
    // The surface is shared between the widget and the presenter; the redraw callback holds only a
    // weak pointer, so a widget that outlives the presenter does nothing when drawn.
    auto surface = std::make_shared<Surface>();
    std::weak_ptr<Presenter> p = presenter_;
    auto* w = new RendererWidget(parent, surface, [p] {
        if (auto pr = p.lock())
            pr->redraw();
    });
    presenter_->addSurface(surface);
    // QPointer becomes null when Qt deletes the widget with its parent window, which setWindow and
    // shutdown check for.
    widgets_.emplace_back(w);
    return w;
}

bool Graph::setWindow(void* window) {
    if (down_.load())
        return false;
    ensureStarted();
    if (!pictureSource_)
        return true; // sound only: nothing to place
    auto* parent = static_cast<QWidget*>(window);
    RendererWidget* w = !widgets_.empty() ? widgets_.front().data() : nullptr;
    // A null first entry is either a widget deleted with its old window or the placeholder added
    // by addWindow; in both cases it is dropped.
    if (!w && !widgets_.empty()) {
        // The window it lived in has gone.
        widgets_.erase(widgets_.begin());
    }
    if (!parent) {
        // A fullscreen widget stays visible when its window is taken away.
        if (w && !w->fullScreenMode())
            w->hide();
        window_ = nullptr;
        return true;
    }
    if (!w) {
        w = makeWidget(parent);
        // The main picture is always the first widget.
        std::rotate(widgets_.begin(), widgets_.end() - 1, widgets_.end());
    } else if (w->parentWidget() != parent && !w->fullScreenMode()) {
        w->setParent(parent);
    }
    window_ = parent;
    if (!w->fullScreenMode()) {
        // A placement from resizeWindow wins; without one the picture fills the parent. lower()
        // puts it below its siblings in the parent window.
        w->setGeometry(placed_ ? placement_ : parent->rect());
        w->show();
        w->lower();
    }
    return true;
}

bool Graph::resizeWindow(int left, int top, int width, int height) {
    if (!pictureSource_)
        return false;
    // Negative sizes are clamped to 0; the placement is kept even without a widget and applied
    // when setWindow makes one.
    placement_ = QRect(left, top, std::max(0, width), std::max(0, height));
    placed_ = true;
    if (!widgets_.empty() && widgets_.front() && !widgets_.front()->fullScreenMode())
        widgets_.front()->setGeometry(placement_);
    return true;
}

bool Graph::setFullscreen(bool on) {
    if (!pictureSource_ || widgets_.empty() || !widgets_.front())
        return false;
    widgets_.front()->setFullScreenMode(on);
    return true;
}

int Graph::addWindow(void* window) {
    if (mode_ != RendererMode::Default)
        return -1;
    if (!pictureSource_ || !window || down_.load())
        return 0;
    // The null entry keeps index 0 free for the main picture, so setWindow can put it there later.
    if (widgets_.empty()) {
        // The main picture has no window yet: keep its place first in the list.
        widgets_.emplace_back(nullptr);
    }
    auto* parent = static_cast<QWidget*>(window);
    RendererWidget* w = makeWidget(parent);
    w->setGeometry(parent->rect());
    w->show();
    w->lower();
    ensureStarted();
    return 1;
}

// ---- picture options ---------------------------------------------------------------------------

void Graph::updatePicture(const std::function<void(PictureSettings&)>& change) {
    if (!presenter_)
        return;
    // Read, change and write back, so fields the change leaves alone keep their values.
    PictureSettings s = presenter_->picture();
    change(s);
    presenter_->setPicture(s);
}

bool Graph::setOption(int option, uint32_t value, void* pointer) {
    switch (option) {
    case VEXOM_OPTION_RATE:
        return renderer_.setRateHz(value);
    case VEXOM_OPTION_OVERLAY:
        if (mode_ != RendererMode::Vmr9)
            return false;
        updatePicture([&](PictureSettings& s) {
            // Any value of 1 or more turns the overlay on; turning it off also clears its text.
            s.overlayOn = value >= 1;
            if (!s.overlayOn)
                s.overlayText.clear();
        });
        return true;
    case VEXOM_OPTION_OVERLAY_TEXT:
        if (mode_ != RendererMode::Vmr9)
            return false;
        updatePicture([&](PictureSettings& s) {
            s.overlayOn = true;
            s.overlayText = pointer ? static_cast<const char*>(pointer) : "";
        });
        return true;
    case VEXOM_OPTION_OVERLAY_PLACE: {
        if (mode_ != RendererMode::Vmr9 || !pointer)
            return false;
        const auto* p = static_cast<const VEXOM_OVERLAY_PLACEMENT*>(pointer);
        updatePicture([&](PictureSettings& s) {
            s.overlayOn = true;
            s.overlayX = static_cast<float>(p->x);
            s.overlayY = static_cast<float>(p->y);
            // Channels are packed as 0xRRGGBB: red 255, green 128, blue 0 gives 0xFF8000.
            s.overlayRgb = (uint32_t{p->red} << 16) | (uint32_t{p->green} << 8) | p->blue;
        });
        return true;
    }
    case VEXOM_OPTION_PITCH:
        renderer_.setPitch(static_cast<int32_t>(value));
        return true;
    case VEXOM_OPTION_MASTER:
        renderer_.setMaster(value);
        return true;
    case VEXOM_OPTION_ASPECT:
        if ((value != VEXOM_ASPECT_LETTERBOX && value != VEXOM_ASPECT_FILL) || !presenter_)
            return false;
        // Fill means cropping in overlay mode and stretching in VMR9 mode; the default mode
        // rejects both values.
        if (mode_ == RendererMode::Overlay)
            presenter_->setAspect(value == VEXOM_ASPECT_FILL ? Aspect::Crop : Aspect::Letterbox);
        else if (mode_ == RendererMode::Vmr9)
            presenter_->setAspect(value == VEXOM_ASPECT_FILL ? Aspect::Stretch : Aspect::Letterbox);
        else
            return false;
        return true;
    case VEXOM_OPTION_SAVE_PICTURE:
        return pointer && presenter_ && presenter_->savePicture(static_cast<const char*>(pointer));
    case VEXOM_OPTION_COLORS: {
        if (!pointer || mode_ == RendererMode::Default)
            return false;
        const auto* c = static_cast<const VEXOM_COLORCONTROLS*>(pointer);
        // Overlay mode converts every color control, while VMR9 mode uses only brightness and hue.
        const PictureAdjust a = mode_ == RendererMode::Overlay
                                    ? adjustFromOverlay(overlayColors(*c))
                                    : adjustFromVmr9(c->brightness, c->hue);
        updatePicture([&](PictureSettings& s) { s.adjust = a; });
        return true;
    }
    case VEXOM_OPTION_TEMPO:
        renderer_.setTempoEnabled(value != 0);
        return true;
    default:
        return false;
    }
}

bool Graph::setTextOverlay(const char* text, float x, float y, int red, int green, int blue) {
    if (mode_ != RendererMode::Vmr9)
        return false;
    updatePicture([&](PictureSettings& s) {
        s.overlayOn = true;
        s.overlayText = text ? text : "";
        s.overlayX = x;
        s.overlayY = y;
        // Each channel is masked to 8 bits before packing, so red 300 becomes 44.
        s.overlayRgb = (static_cast<uint32_t>(red & 0xFF) << 16) |
                       (static_cast<uint32_t>(green & 0xFF) << 8) |
                       static_cast<uint32_t>(blue & 0xFF);
    });
    return true;
}

bool Graph::mixOption(int option, int stream, int value, int left, int top, int right, int bottom) {
    // Calls that do not apply still return true, so callers see no failure in other modes.
    if (mode_ != RendererMode::Vmr9 || !presenter_ || stream < 0)
        return true;
    if (option == VEXOM_MIX_RECT) {
        const VEXOM_INFO i = info();
        presenter_->setMixRect(static_cast<size_t>(stream),
                               mixRect(left, top, right, bottom, i.width, i.height));
    } else if (option == VEXOM_MIX_ALPHA && value >= 0 && value <= 100) {
        // A percentage from 0 to 100 becomes an alpha from 0.0 to 1.0, e.g. 50 gives 0.5; values
        // outside that range are ignored.
        presenter_->setMixAlpha(static_cast<size_t>(stream), static_cast<float>(value) / 100.0f);
    }
    return true;
}

// ---- DVD ---------------------------------------------------------------------------------------

bool Graph::dvdCommand(int option) {
    if (!dvd_)
        return false;
    ensureStarted();
    // The command receives the current disc location and gives up after 3 s.
    return dvd_->command(option, dvdLocation(), std::chrono::seconds(3));
}

VEXOM_DVDLOCATION Graph::dvdLocation() {
    if (!dvd_)
        return VEXOM_DVDLOCATION{0, 0, 0};
    const double t = renderer_.now();
    // The location comes from the first source at the renderer's current time, with NaN read as 0.
    return sources_.front()->source->dvdLocationAt(std::isnan(t) ? 0.0 : t);
}

} // namespace orvel::vexom
