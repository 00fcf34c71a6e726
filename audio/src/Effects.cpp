#include "Effects.h"

#include <array>

namespace orvel::audio {
namespace {

constexpr double kPi = 3.14159265358979323846;

// ---- peaking equalizer ---------------------------------------------------------------------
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
        const uint32_t ch = format_.chans;
        // The bands in use, in order; whether all of them act on every channel.
        int active[kBands];
        int count = 0;
        for (int b = 0; b < bands; ++b) {
            Band& band = bands_[static_cast<size_t>(b)];
            OA_FX_PEAKEQ_PARAMS p;
            if (boxes_[static_cast<size_t>(b)].fetch(p, band.seen))
                configure(band, p);
            if (reset)
                band.f.clear();
            if (band.active)
                active[count++] = b;
        }
        if (count == 0)
            return;
        // Band by band with the filter state in registers. Direct form I keeps the feedback
        // path to one multiply and one add per sample; stereo runs both sides side by side.
        for (int k = 0; k < count; ++k) {
            Band& band = bands_[static_cast<size_t>(active[k])];
            Biquad& q = band.f;
            const float b0 = q.b0, b1 = q.b1, b2 = q.b2, a1 = q.a1, a2 = q.a2;
            if (ch == 2 && band.channel < 0) {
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
                continue;
            }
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
    }

private:
    static float flush(float v) { return std::fabs(v) < 1e-20f ? 0.0f : v; } // no denormals
    struct Band {
        Biquad f;
        bool active = false;
        int channel = -1;
        uint64_t seen = 0;
    };
    void configure(Band& band, const OA_FX_PEAKEQ_PARAMS& p) const {
        band.channel = p.lChannel;
        const double fs = format_.freq;
        if (p.fGain == 0.0f || p.fCenter >= fs / 2) {
            band.active = false;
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
        Biquad& q = band.f;
        q.b0 = static_cast<float>((1 + alpha * A) / a0);
        q.b1 = static_cast<float>(-2 * cs / a0);
        q.b2 = static_cast<float>((1 - alpha * A) / a0);
        q.a1 = static_cast<float>(-2 * cs / a0);
        q.a2 = static_cast<float>((1 - alpha / A) / a0);
        if (!band.active)
            q.clear();
        band.active = true;
    }

    Format format_;
    std::mutex mutex_;
    std::array<OA_FX_PEAKEQ_PARAMS, kBands> control_{};
    std::array<bool, kBands> used_{};
    std::array<ParamBox<OA_FX_PEAKEQ_PARAMS>, kBands> boxes_;
    std::array<Band, kBands> bands_{};
    std::atomic<int> bandsUsed_{0};
};

// ---- effects with one parameter record ---------------------------------------------------
template <class P> class ParamEffect : public Effect {
public:
    bool setParams(const void* params) override {
        P p;
        std::memcpy(&p, params, sizeof p);
        if (!valid(p))
            return failWith(OA_ERROR_ILLPARAM, false);
        {
            std::lock_guard<std::mutex> lock(mutex_);
            control_ = p;
        }
        box_.store(p);
        return true;
    }
    bool getParams(void* params) override {
        std::lock_guard<std::mutex> lock(mutex_);
        std::memcpy(params, &control_, sizeof control_);
        return true;
    }

protected:
    explicit ParamEffect(const P& defaults) : control_(defaults) { box_.store(defaults); }
    virtual bool valid(const P& p) const = 0;
    // Processing side: true with new parameters.
    bool fetch(P& p) { return box_.fetch(p, seen_); }

private:
    std::mutex mutex_;
    P control_;
    ParamBox<P> box_;
    uint64_t seen_ = 0;
};

// ---- compressor ------------------------------------------------------------------------------
class Compressor : public ParamEffect<OA_FX_COMPRESSOR_PARAMS> {
public:
    explicit Compressor(const Format& f)
        : ParamEffect(OA_FX_COMPRESSOR_PARAMS{0.0f, 0.0f, 1.0f, 10.0f, 200.0f, OA_FX_CHANALL}),
          format_(f) {}
    uint32_t type() const override { return OA_FX_COMPRESSOR; }
    bool valid(const OA_FX_COMPRESSOR_PARAMS& p) const override {
        return !(!std::isfinite(p.fGain) || !std::isfinite(p.fThreshold) ||
                 !std::isfinite(p.fRatio) || p.fRatio < 1 || !std::isfinite(p.fAttack) ||
                 p.fAttack < 0 || !std::isfinite(p.fRelease) || p.fRelease < 0);
    }
    void process(float* s, size_t frames) override {
        OA_FX_COMPRESSOR_PARAMS p;
        if (fetch(p)) {
            gain_ = static_cast<float>(std::pow(10.0, p.fGain / 20.0));
            threshold_ = p.fThreshold;
            slope_ = 1.0f - 1.0f / p.fRatio;
            const double fs = format_.freq;
            attack_ =
                static_cast<float>(std::exp(-1.0 / (std::max(0.01f, p.fAttack) * 0.001 * fs)));
            release_ =
                static_cast<float>(std::exp(-1.0 / (std::max(0.01f, p.fRelease) * 0.001 * fs)));
        }
        if (resetRequested_.exchange(false))
            env_ = 0;
        const uint32_t ch = format_.chans;
        const size_t n = frames * ch;
        if (slope_ <= 0.0f) { // ratio 1: a plain gain stage
            if (gain_ != 1.0f) {
                for (size_t i = 0; i < n; ++i)
                    s[i] *= gain_;
            }
            return;
        }
        for (size_t i = 0; i < frames; ++i) {
            float* x = s + i * ch;
            float peak = 0;
            for (uint32_t c = 0; c < ch; ++c)
                peak = std::max(peak, std::fabs(x[c]));
            const float coef = peak > env_ ? attack_ : release_;
            env_ = coef * env_ + (1 - coef) * peak;
            float g = gain_;
            if (env_ > 1e-6f) {
                const float level = 20.0f * std::log10(env_);
                if (level > threshold_)
                    g *= std::pow(10.0f, -(level - threshold_) * slope_ / 20.0f);
            }
            for (uint32_t c = 0; c < ch; ++c)
                x[c] *= g;
        }
    }

private:
    Format format_;
    float gain_ = 1, threshold_ = 0, slope_ = 0, attack_ = 0, release_ = 0, env_ = 0;
};

// ---- echo ------------------------------------------------------------------------------------
class Echo : public ParamEffect<OA_FX_ECHO_PARAMS> {
public:
    explicit Echo(const Format& f)
        : ParamEffect(OA_FX_ECHO_PARAMS{50.0f, 50.0f, 500.0f, 500.0f, 0}), format_(f) {
        lineLength_ = static_cast<size_t>(f.freq * 2.0 + 2); // up to 2000 ms
        lines_.assign(lineLength_ * f.chans, 0.0f);
    }
    uint32_t type() const override { return OA_FX_ECHO; }
    bool valid(const OA_FX_ECHO_PARAMS& p) const override {
        return !(!(p.fWetDryMix >= 0 && p.fWetDryMix <= 100) ||
                 !(p.fFeedback >= 0 && p.fFeedback <= 100) ||
                 !(p.fLeftDelay >= 1 && p.fLeftDelay <= 2000) ||
                 !(p.fRightDelay >= 1 && p.fRightDelay <= 2000));
    }
    void process(float* s, size_t frames) override {
        OA_FX_ECHO_PARAMS p;
        if (fetch(p)) {
            wet_ = p.fWetDryMix / 100.0f;
            feedback_ = p.fFeedback / 100.0f;
            delay_[0] = std::clamp<size_t>(
                static_cast<size_t>(std::lround(p.fLeftDelay * 0.001 * format_.freq)), 1,
                lineLength_ - 1);
            delay_[1] = std::clamp<size_t>(
                static_cast<size_t>(std::lround(p.fRightDelay * 0.001 * format_.freq)), 1,
                lineLength_ - 1);
            panDelay_ = p.lPanDelay != 0;
        }
        if (resetRequested_.exchange(false))
            std::fill(lines_.begin(), lines_.end(), 0.0f);
        const uint32_t ch = format_.chans;
        const float dry = 1.0f - wet_;
        for (size_t i = 0; i < frames; ++i) {
            float* x = s + i * ch;
            float delayed[kMaxChannels];
            for (uint32_t c = 0; c < ch; ++c) {
                const size_t d = delay_[c & 1];
                const size_t at = pos_ >= d ? pos_ - d : pos_ + lineLength_ - d;
                delayed[c] = lines_[at * ch + c];
            }
            for (uint32_t c = 0; c < ch; ++c) {
                // With pan delay the repeats cross between the two sides.
                const uint32_t from = (panDelay_ && ch >= 2) ? (c ^ 1u) % ch : c;
                lines_[pos_ * ch + c] = x[c] + feedback_ * delayed[from];
                x[c] = dry * x[c] + wet_ * delayed[c];
            }
            if (++pos_ == lineLength_)
                pos_ = 0;
        }
    }

private:
    Format format_;
    std::vector<float> lines_;
    size_t lineLength_ = 0;
    size_t pos_ = 0;
    size_t delay_[2]{1, 1};
    float wet_ = 0.5f, feedback_ = 0.5f;
    bool panDelay_ = false;
};

// ---- reverb: parallel damped combs into series all-passes per channel -------------------------
class Reverb : public ParamEffect<OA_FX_REVERB_PARAMS> {
public:
    static constexpr int kCombs = 6;
    static constexpr int kAllpasses = 2;
    explicit Reverb(const Format& f)
        : ParamEffect(OA_FX_REVERB_PARAMS{0.0f, 0.0f, 1000.0f, 0.001f}), format_(f) {
        static constexpr int combTuning[kCombs] = {1116, 1188, 1277, 1356, 1422, 1491};
        static constexpr int allpassTuning[kAllpasses] = {556, 441};
        const double scale = f.freq / 44100.0;
        for (uint32_t c = 0; c < f.chans; ++c) {
            const int spread = (c & 1) ? 23 : 0;
            for (int k = 0; k < kCombs; ++k) {
                auto& comb = combs_[c][static_cast<size_t>(k)];
                comb.buf.assign(
                    static_cast<size_t>(std::max(1.0, (combTuning[k] + spread) * scale)), 0.0f);
            }
            for (int k = 0; k < kAllpasses; ++k) {
                auto& ap = allpasses_[c][static_cast<size_t>(k)];
                ap.buf.assign(
                    static_cast<size_t>(std::max(1.0, (allpassTuning[k] + spread) * scale)), 0.0f);
            }
        }
    }
    uint32_t type() const override { return OA_FX_REVERB; }
    bool valid(const OA_FX_REVERB_PARAMS& p) const override {
        return !(!(p.fInGain >= -96 && p.fInGain <= 0) ||
                 !(p.fReverbMix >= -96 && p.fReverbMix <= 0) ||
                 !(p.fReverbTime >= 0.001f && p.fReverbTime <= 3000) ||
                 !(p.fHighFreqRTRatio >= 0.001f && p.fHighFreqRTRatio <= 0.999f));
    }
    void process(float* s, size_t frames) override {
        OA_FX_REVERB_PARAMS p;
        if (fetch(p)) {
            inGain_ = static_cast<float>(std::pow(10.0, p.fInGain / 20.0));
            wet_ = static_cast<float>(std::pow(10.0, p.fReverbMix / 20.0));
            damp_ = 0.4f * (1.0f - p.fHighFreqRTRatio);
            const double rt = p.fReverbTime / 1000.0;
            for (uint32_t c = 0; c < format_.chans; ++c) {
                for (auto& comb : combs_[c]) {
                    const double len = static_cast<double>(comb.buf.size()) / format_.freq;
                    comb.feedback = static_cast<float>(std::pow(10.0, -3.0 * len / rt));
                }
            }
        }
        if (resetRequested_.exchange(false)) {
            for (uint32_t c = 0; c < format_.chans; ++c) {
                for (auto& comb : combs_[c])
                    std::fill(comb.buf.begin(), comb.buf.end(), 0.0f), comb.store = 0;
                for (auto& ap : allpasses_[c])
                    std::fill(ap.buf.begin(), ap.buf.end(), 0.0f);
            }
        }
        if (wet_ < 1e-5f)
            return; // -96 dB: nothing audible to add
        const uint32_t ch = format_.chans;
        const float dry = 1.0f - wet_;
        const float inScale = inGain_ * 0.015f;
        for (uint32_t c = 0; c < ch; ++c) {
            auto& combs = combs_[c];
            auto& aps = allpasses_[c];
            float* x = s + c;
            for (size_t i = 0; i < frames; ++i, x += ch) {
                // A constant far below hearing keeps the recursions out of denormal numbers.
                const float in = *x * inScale + 1e-18f;
                float out = 0;
                for (auto& comb : combs) {
                    float& slot = comb.buf[comb.pos];
                    const float y = slot;
                    comb.store = y * (1 - damp_) + comb.store * damp_;
                    slot = in + comb.store * comb.feedback;
                    if (++comb.pos == comb.buf.size())
                        comb.pos = 0;
                    out += y;
                }
                for (auto& ap : aps) {
                    float& slot = ap.buf[ap.pos];
                    const float b = slot;
                    slot = out + b * 0.5f;
                    out = b - out;
                    if (++ap.pos == ap.buf.size())
                        ap.pos = 0;
                }
                *x = dry * *x + wet_ * out * 3.0f;
            }
        }
    }

private:
    struct Comb {
        std::vector<float> buf;
        size_t pos = 0;
        float store = 0;
        float feedback = 0.8f;
    };
    struct Allpass {
        std::vector<float> buf;
        size_t pos = 0;
    };
    Format format_;
    std::array<std::array<Comb, kCombs>, kMaxChannels> combs_;
    std::array<std::array<Allpass, kAllpasses>, kMaxChannels> allpasses_;
    float inGain_ = 1, wet_ = 1, damp_ = 0;
};

} // namespace

std::unique_ptr<Effect> Effect::create(uint32_t type, const Format& format) {
    switch (type) {
    case OA_FX_PEAKEQ:
        return std::make_unique<PeakEq>(format);
    case OA_FX_COMPRESSOR:
        return std::make_unique<Compressor>(format);
    case OA_FX_ECHO:
        return std::make_unique<Echo>(format);
    case OA_FX_REVERB:
        return std::make_unique<Reverb>(format);
    default:
        return nullptr;
    }
}

} // namespace orvel::audio
