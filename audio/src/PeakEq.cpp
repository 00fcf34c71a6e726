// The peaking equalizer: any number of bands in one effect, each a biquad in direct form I.
//
// Changes while playing are continuous: a band's new coefficients take over from the filter's
// own history (the output of direct form I moves on smoothly when its coefficients change); a
// band that is switched off keeps its poles with a flat response until its ringing has died
// away, and a band that is off keeps the history of its input, so switching it on starts from
// where the sound is.
#include "Effects.h"

#include <array>

namespace orvel::audio {
namespace {

constexpr double kPi = 3.14159265358979323846;

class PeakEq : public Effect {
public:
    static constexpr int kBands = 64;
    explicit PeakEq(const Format& f) : format_(f) {}
    uint32_t type() const override { return OA_FX_PEAKEQ; }

    bool setParams(const void* params) override {
        OA_FX_PEAKEQ_PARAMS p;
        std::memcpy(&p, params, sizeof p);
        if (p.lBand < 0 || p.lBand >= kBands || !std::isfinite(p.fCenter) || p.fCenter <= 0 ||
            !std::isfinite(p.fGain) || !std::isfinite(p.fBandwidth) || !std::isfinite(p.fQ) ||
            p.fBandwidth < 0 || p.fQ < 0 || (p.fQ == 0 && p.fBandwidth <= 0) || p.lChannel < -1 ||
            p.lChannel >= static_cast<int>(format_.chans))
            return failWith(OA_ERROR_ILLPARAM, false);
        {
            std::lock_guard<std::mutex> lock(mutex_);
            control_[static_cast<size_t>(p.lBand)] = p;
            used_[static_cast<size_t>(p.lBand)] = true;
        }
        boxes_[static_cast<size_t>(p.lBand)].store(p);
        int top = bandsUsed_.load();
        while (p.lBand + 1 > top && !bandsUsed_.compare_exchange_weak(top, p.lBand + 1)) {
        }
        return true;
    }
    bool getParams(void* params) override {
        OA_FX_PEAKEQ_PARAMS p;
        std::memcpy(&p, params, sizeof p);
        std::lock_guard<std::mutex> lock(mutex_);
        if (p.lBand < 0 || p.lBand >= kBands || !used_[static_cast<size_t>(p.lBand)])
            return failWith(OA_ERROR_ILLPARAM, false);
        std::memcpy(params, &control_[static_cast<size_t>(p.lBand)], sizeof p);
        return true;
    }

    void process(float* s, size_t frames) override {
        const int bands = bandsUsed_.load(std::memory_order_acquire);
        const bool reset = resetRequested_.exchange(false);
        for (int b = 0; b < bands; ++b) {
            Band& band = bands_[static_cast<size_t>(b)];
            OA_FX_PEAKEQ_PARAMS p;
            if (boxes_[static_cast<size_t>(b)].fetch(p, band.seen))
                configure(band, p);
            if (reset)
                band.f.clear();
            if (frames == 0)
                continue;
            if (!band.active) {
                keepHistory(band.f, s, frames);
                continue;
            }
            run(band, s, frames);
            if (band.settleLeft > 0) {
                band.settleLeft = band.settleLeft > frames ? band.settleLeft - frames : 0;
                if (band.settleLeft == 0)
                    band.active = false; // switched off and rung out
            }
        }
        primed_ = primed_ || frames > 0;
    }

private:
    static float flush(float v) { return std::fabs(v) < 1e-20f ? 0.0f : v; } // no denormals
    struct Band {
        Biquad f;
        bool active = false;
        int channel = -1;
        size_t settleLeft = 0; // frames until a band switched off stops running
        uint64_t seen = 0;
    };

    // An inactive band passes its input through: its history is that of an identity filter.
    void keepHistory(Biquad& q, const float* s, size_t frames) const {
        const uint32_t ch = format_.chans;
        for (uint32_t c = 0; c < ch; ++c) {
            const float last = s[(frames - 1) * ch + c];
            const float before = frames > 1 ? s[(frames - 2) * ch + c] : q.x1[c];
            q.x1[c] = q.y1[c] = last;
            q.x2[c] = q.y2[c] = before;
        }
    }

    // Both sides of a stereo band at once, in a function of its own so that the whole filter
    // state stays in registers. Direct form I keeps the feedback path to one multiply and one
    // add per sample.
    [[gnu::noinline]] static void runStereo(Biquad& q, float* s, size_t frames) {
        const float b0 = q.b0, b1 = q.b1, b2 = q.b2, a1 = q.a1, a2 = q.a2;
        float x1l = q.x1[0], x2l = q.x2[0], y1l = q.y1[0], y2l = q.y2[0];
        float x1r = q.x1[1], x2r = q.x2[1], y1r = q.y1[1], y2r = q.y2[1];
        for (size_t i = 0; i < frames; ++i) {
            const float xl = s[2 * i], xr = s[2 * i + 1];
            const float fl = b0 * xl + b1 * x1l + b2 * x2l - a2 * y2l;
            const float fr = b0 * xr + b1 * x1r + b2 * x2r - a2 * y2r;
            const float yl = fl - a1 * y1l;
            const float yr = fr - a1 * y1r;
            x2l = x1l;
            x1l = xl;
            y2l = y1l;
            y1l = yl;
            x2r = x1r;
            x1r = xr;
            y2r = y1r;
            y1r = yr;
            s[2 * i] = yl;
            s[2 * i + 1] = yr;
        }
        q.x1[0] = x1l, q.x2[0] = x2l, q.y1[0] = flush(y1l), q.y2[0] = flush(y2l);
        q.x1[1] = x1r, q.x2[1] = x2r, q.y1[1] = flush(y1r), q.y2[1] = flush(y2r);
    }

    // Band by band: stereo bands on both sides together, others channel by channel.
    void run(Band& band, float* s, size_t frames) const {
        const uint32_t ch = format_.chans;
        Biquad& q = band.f;
        if (ch == 2 && band.channel < 0) {
            runStereo(q, s, frames);
            return;
        }
        const float b0 = q.b0, b1 = q.b1, b2 = q.b2, a1 = q.a1, a2 = q.a2;
        for (uint32_t c = 0; c < ch; ++c) {
            if (band.channel >= 0 && static_cast<uint32_t>(band.channel) != c)
                continue;
            float x1 = q.x1[c], x2 = q.x2[c], y1 = q.y1[c], y2 = q.y2[c];
            float* x = s + c;
            for (size_t i = 0; i < frames; ++i, x += ch) {
                const float in = *x;
                const float y = (b0 * in + b1 * x1 + b2 * x2 - a2 * y2) - a1 * y1;
                x2 = x1;
                x1 = in;
                y2 = y1;
                y1 = y;
                *x = y;
            }
            q.x1[c] = x1, q.x2[c] = x2, q.y1[c] = flush(y1), q.y2[c] = flush(y2);
        }
    }

    void configure(Band& band, const OA_FX_PEAKEQ_PARAMS& p) const {
        const double fs = format_.freq;
        Biquad& q = band.f;
        if (p.fGain == 0.0f || p.fCenter >= fs / 2) {
            if (!band.active || !primed_ || band.channel != p.lChannel) {
                band.active = false;
                band.channel = p.lChannel;
                return;
            }
            // Switched off while sounding: a flat response over the same poles, until the
            // filter's ringing has faded below hearing (about 14 time constants of the poles).
            q.b0 = 1.0f;
            q.b1 = q.a1;
            q.b2 = q.a2;
            const double radius = std::sqrt(std::max(0.0f, std::min(q.a2, 0.999999f)));
            band.settleLeft = static_cast<size_t>(
                std::clamp(14.0 / (1.0 - radius), fs * kChangeFadeMs / 1000.0, fs * 2.0));
            return;
        }
        const double A = std::pow(10.0, p.fGain / 40.0);
        const double w0 = 2 * kPi * p.fCenter / fs;
        const double sn = std::sin(w0), cs = std::cos(w0);
        double alpha;
        if (p.fQ > 0)
            alpha = sn / (2 * p.fQ);
        else
            alpha = sn * std::sinh(std::log(2.0) / 2 * p.fBandwidth * w0 / sn);
        const double a0 = 1 + alpha / A;
        q.b0 = static_cast<float>((1 + alpha * A) / a0);
        q.b1 = static_cast<float>(-2 * cs / a0);
        q.b2 = static_cast<float>((1 - alpha * A) / a0);
        q.a1 = static_cast<float>(-2 * cs / a0);
        q.a2 = static_cast<float>((1 - alpha / A) / a0);
        band.channel = p.lChannel;
        band.active = true;
        band.settleLeft = 0;
    }

    Format format_;
    std::mutex mutex_;
    std::array<OA_FX_PEAKEQ_PARAMS, kBands> control_{};
    std::array<bool, kBands> used_{};
    std::array<ParamBox<OA_FX_PEAKEQ_PARAMS>, kBands> boxes_;
    std::array<Band, kBands> bands_{};
    std::atomic<int> bandsUsed_{0};
};

} // namespace

std::unique_ptr<Effect> makePeakEq(const Format& format) {
    return std::make_unique<PeakEq>(format);
}

} // namespace orvel::audio
