// The compressor, the echo and the reverb. A change of parameters while sounding is spread over
// a few milliseconds: gains and mixes move in straight lines, the echo crossfades from its old
// delay taps to the new ones.
#include "Effects.h"

#include <array>

namespace orvel::audio {
namespace {

// ---- effects with one parameter record ---------------------------------------------------
template <class P> class ParamEffect : public Effect {
public:
    // The caller's record must hold sizeof(P) bytes. An invalid record is refused and leaves both
    // the copy read back by getParams and the one the processing thread sees unchanged.
    bool setParams(const void* params) override {
        P p;
        std::memcpy(&p, params, sizeof p);
        if (!valid(p))
            return failWith(OA_ERROR_ILLPARAM, false);
        {
            std::lock_guard<std::mutex> lock(mutex_);
            control_ = p;
        }
        // Published after the mutex is released; ParamBox serialises writers with its own lock,
        // and the processing thread takes the record at its next block.
        box_.store(p);
        return true;
    }
    // Returns the last accepted record, even while the processing side is still ramping towards
    // it.
    bool getParams(void* params) override {
        std::lock_guard<std::mutex> lock(mutex_);
        std::memcpy(params, &control_, sizeof control_);
        return true;
    }

protected:
    // Publishing the defaults moves the box's sequence to 2, which differs from seen_ = 0, so the
    // first process call fetches them and sets up every ramp and coefficient.
    explicit ParamEffect(const P& defaults) : control_(defaults) { box_.store(defaults); }
    virtual bool valid(const P& p) const = 0;
    // Processing side: true with new parameters.
    bool fetch(P& p) { return box_.fetch(p, seen_); }

private:
    std::mutex mutex_;
    P control_;
    ParamBox<P> box_;
    // Sequence of the last record taken; only the processing thread touches it.
    uint64_t seen_ = 0;
};

// ---- compressor ------------------------------------------------------------------------------
class Compressor : public ParamEffect<OA_FX_COMPRESSOR_PARAMS> {
public:
    explicit Compressor(const Format& f)
        : ParamEffect(OA_FX_COMPRESSOR_PARAMS{0.0f, 0.0f, 1.0f, 10.0f, 200.0f, OA_FX_CHANALL}),
          format_(f) {}
    uint32_t type() const override { return OA_FX_COMPRESSOR; }
    // Rejects non-finite values (NaN included), ratios below 1 and negative times; ratio ≥ 1 keeps
    // the slope 1 - 1/ratio in [0, 1).
    bool valid(const OA_FX_COMPRESSOR_PARAMS& p) const override {
        return !(!std::isfinite(p.fGain) || !std::isfinite(p.fThreshold) ||
                 !std::isfinite(p.fRatio) || p.fRatio < 1 || !std::isfinite(p.fAttack) ||
                 p.fAttack < 0 || !std::isfinite(p.fRelease) || p.fRelease < 0);
    }
    void process(float* s, size_t frames) override {
        OA_FX_COMPRESSOR_PARAMS p;
        if (fetch(p)) {
            // 0 before any sound, so the first values are jumped to rather than ramped.
            const uint32_t n = changeFrames(format_.freq);
            // dB to linear amplitude: 6 dB gives about 1.995.
            gain_.to(static_cast<float>(std::pow(10.0, p.fGain / 20.0)), n);
            threshold_.to(p.fThreshold, n);
            // Ratio 4 gives slope 0.75: a level 10 dB over the threshold is pulled down by 7.5 dB.
            slope_.to(1.0f - 1.0f / p.fRatio, n);
            const double fs = format_.freq;
            // One-pole coefficient exp(-1 / time in samples): 10 ms at 48000 Hz is 480 samples,
            // giving about 0.99792. The 0.01 ms floor keeps a zero time from dividing by zero.
            // Attack and release switch at once, without a ramp.
            attack_ =
                static_cast<float>(std::exp(-1.0 / (std::max(0.01f, p.fAttack) * 0.001 * fs)));
            release_ =
                static_cast<float>(std::exp(-1.0 / (std::max(0.01f, p.fRelease) * 0.001 * fs)));
        }
        // exchange clears the request, so each reset is served once.
        if (resetRequested_.exchange(false))
            env_ = 0;
        // Once a non-empty block has passed, later parameter changes are ramped.
        primed_ = primed_ || frames > 0;
        const uint32_t ch = format_.chans;
        const size_t n = frames * ch;
        const bool moving = gain_.moving() || threshold_.moving() || slope_.moving();
        // With ratio 1 and nothing ramping only the make-up gain applies; the envelope is not
        // tracked on this path, so it resumes from its last value when compression returns.
        if (!moving && slope_.cur <= 0.0f) { // ratio 1: a plain gain stage
            const float gain = gain_.cur;
            if (gain != 1.0f) {
                for (size_t i = 0; i < n; ++i)
                    s[i] *= gain;
            }
            return;
        }
        for (size_t i = 0; i < frames; ++i) {
            float* x = s + i * ch;
            float peak = 0;
            // The detector takes the loudest channel of the frame, and every channel gets the same
            // gain, which keeps the stereo image.
            for (uint32_t c = 0; c < ch; ++c)
                peak = std::max(peak, std::fabs(x[c]));
            // Attack coefficient while the peak rises above the envelope, release while it falls.
            const float coef = peak > env_ ? attack_ : release_;
            env_ = coef * env_ + (1 - coef) * peak;
            float g = gain_.next();
            const float threshold = threshold_.next(), slope = slope_.next();
            // The 1e-6 floor (-120 dB) keeps log10 away from zero.
            if (env_ > 1e-6f && slope > 0.0f) {
                const float level = 20.0f * std::log10(env_);
                if (level > threshold)
                    g *= std::pow(10.0f, -(level - threshold) * slope / 20.0f);
            }
            for (uint32_t c = 0; c < ch; ++c)
                x[c] *= g;
        }
    }

private:
    Format format_;
    Ramp gain_, threshold_, slope_; // linear gain, dB, 1 - 1/ratio
    float attack_ = 0, release_ = 0, env_ = 0;
};

// ---- echo ------------------------------------------------------------------------------------
class Echo : public ParamEffect<OA_FX_ECHO_PARAMS> {
public:
    explicit Echo(const Format& f)
        : ParamEffect(OA_FX_ECHO_PARAMS{50.0f, 50.0f, 500.0f, 500.0f, 0}), format_(f) {
        // Two seconds of frames plus two; samplesOf clamps delays to lineLength_ - 1, so the 2000
        // ms maximum fits. At 44100 Hz this is 88202 frames per channel.
        lineLength_ = static_cast<size_t>(f.freq * 2.0 + 2); // up to 2000 ms
        lines_.assign(lineLength_ * f.chans, 0.0f);
    }
    uint32_t type() const override { return OA_FX_ECHO; }
    // Ranges written as negated comparisons also turn away NaN.
    bool valid(const OA_FX_ECHO_PARAMS& p) const override {
        return !(!(p.fWetDryMix >= 0 && p.fWetDryMix <= 100) ||
                 !(p.fFeedback >= 0 && p.fFeedback <= 100) ||
                 !(p.fLeftDelay >= 1 && p.fLeftDelay <= 2000) ||
                 !(p.fRightDelay >= 1 && p.fRightDelay <= 2000));
    }
    void process(float* s, size_t frames) override {
        OA_FX_ECHO_PARAMS p;
        // New delays wait for a crossfade between taps in progress to end (a few ms).
        if (tapFade_ == 0 && fetch(p)) {
            const uint32_t n = changeFrames(format_.freq);
            wet_.to(p.fWetDryMix / 100.0f, n);
            feedback_.to(p.fFeedback / 100.0f, n);
            Taps next;
            next.delay[0] = samplesOf(p.fLeftDelay);
            next.delay[1] = samplesOf(p.fRightDelay);
            // Crossing the repeats needs a second channel; mono ignores lPanDelay.
            next.pan = p.lPanDelay != 0 && format_.chans >= 2;
            // A crossfade happens only when sound has already passed and the taps differ;
            // otherwise the new taps take over at once.
            if (n > 0 && !(next == taps_)) {
                oldTaps_ = taps_;
                tapFade_ = tapFadeLength_ = n;
            }
            taps_ = next;
        }
        // Clearing the lines drops all echoes; pos_ stays where it is.
        if (resetRequested_.exchange(false))
            std::fill(lines_.begin(), lines_.end(), 0.0f);
        primed_ = primed_ || frames > 0;
        // The cheaper loop runs whenever mix, feedback and taps are all settled.
        if (!wet_.moving() && !feedback_.moving() && tapFade_ == 0)
            steady(s, frames);
        else
            changing(s, frames);
    }

private:
    struct Taps {
        size_t delay[2]{1, 1};
        bool pan = false; // the repeats cross between the two sides
        bool operator==(const Taps& o) const {
            return delay[0] == o.delay[0] && delay[1] == o.delay[1] && pan == o.pan;
        }
    };
    // Milliseconds to whole frames, rounded: 500 ms at 48000 Hz is 24000. At least 1, so the read
    // never lands on the slot about to be written; at most lineLength_ - 1, so the wrapped index
    // stays inside the line.
    size_t samplesOf(float ms) const {
        return std::clamp<size_t>(static_cast<size_t>(std::lround(ms * 0.001 * format_.freq)), 1,
                                  lineLength_ - 1);
    }
    // The delayed frame of `taps` at the current position.
    void read(const Taps& taps, float* delayed) const {
        const uint32_t ch = format_.chans;
        for (uint32_t c = 0; c < ch; ++c) {
            // Even channels use the left delay, odd ones the right.
            const size_t d = taps.delay[c & 1];
            // Wraps backwards: pos_ 10 with d 24000 reads slot 10 + lineLength_ - 24000.
            const size_t at = pos_ >= d ? pos_ - d : pos_ + lineLength_ - d;
            delayed[c] = lines_[at * ch + c];
        }
    }
    static uint32_t source(const Taps& taps, uint32_t c, uint32_t ch) {
        // With pan, pairs swap (0↔1, 2↔3); the modulo sends the last channel of an odd count to
        // channel 0, e.g. channel 2 of 3.
        return taps.pan ? (c ^ 1u) % ch : c;
    }
    void advance() {
        if (++pos_ == lineLength_)
            pos_ = 0;
    }

    void steady(float* s, size_t frames) {
        const uint32_t ch = format_.chans;
        const float wet = wet_.cur, dry = 1.0f - wet, feedback = feedback_.cur;
        for (size_t i = 0; i < frames; ++i) {
            float* x = s + i * ch;
            float delayed[kMaxChannels];
            read(taps_, delayed);
            for (uint32_t c = 0; c < ch; ++c) {
                // Each line stores the dry input plus feedback from the source channel, so with
                // pan the repeats bounce between the sides.
                lines_[pos_ * ch + c] = x[c] + feedback * delayed[source(taps_, c, ch)];
                // Wet 0.5 gives equal parts dry sound and echo.
                x[c] = dry * x[c] + wet * delayed[c];
            }
            advance();
        }
    }

    // Mix and feedback ramping, the old taps fading into the new ones.
    void changing(float* s, size_t frames) {
        const uint32_t ch = format_.chans;
        // The old weight starts at (len - 1)/len and reaches 0 on the last frame; with 240 frames
        // the first is 239/240. The max guards against a zero length.
        const float scale = 1.0f / static_cast<float>(std::max<uint32_t>(tapFadeLength_, 1));
        for (size_t i = 0; i < frames; ++i) {
            float* x = s + i * ch;
            const float wet = wet_.next(), feedback = feedback_.next();
            // tapFade_ is decremented before use, so the countdown and the weight reach 0
            // together.
            const float old = tapFade_ > 0 ? static_cast<float>(--tapFade_) * scale : 0.0f;
            float now[kMaxChannels], before[kMaxChannels];
            read(taps_, now);
            // After the fade the old taps are not read; copying makes before equal to now, so both
            // interpolations reduce to the new taps.
            if (old > 0.0f)
                read(oldTaps_, before);
            else
                std::copy(now, now + ch, before);
            for (uint32_t c = 0; c < ch; ++c) {
                const float echo = now[c] + (before[c] - now[c]) * old;
                const float fedNow = now[source(taps_, c, ch)];
                // Feedback is crossfaded too, each tap set taking its own source channel, so a
                // change of pan does not jump.
                const float fed = fedNow + (before[source(oldTaps_, c, ch)] - fedNow) * old;
                lines_[pos_ * ch + c] = x[c] + feedback * fed;
                x[c] = (1.0f - wet) * x[c] + wet * echo;
            }
            advance();
        }
    }

    Format format_;
    std::vector<float> lines_;
    size_t lineLength_ = 0;
    size_t pos_ = 0;
    Taps taps_, oldTaps_;
    uint32_t tapFade_ = 0, tapFadeLength_ = 0; // frames of the crossfade left, and in all
    Ramp wet_, feedback_;
};

// ---- reverb: parallel damped combs into series all-passes per channel -------------------------
class Reverb : public ParamEffect<OA_FX_REVERB_PARAMS> {
public:
    static constexpr int kCombs = 6;
    static constexpr int kAllpasses = 2;
    explicit Reverb(const Format& f)
        : ParamEffect(OA_FX_REVERB_PARAMS{0.0f, 0.0f, 1000.0f, 0.001f}), format_(f) {
        // Delay lengths in samples at 44100 Hz, scaled to the channel rate; odd channels get 23
        // more so the two sides decorrelate. At 48000 Hz the first comb is 1214 samples.
        static constexpr int combTuning[kCombs] = {1116, 1188, 1277, 1356, 1422, 1491};
        static constexpr int allpassTuning[kAllpasses] = {556, 441};
        const double scale = f.freq / 44100.0;
        for (uint32_t c = 0; c < f.chans; ++c) {
            const int spread = (c & 1) ? 23 : 0;
            for (int k = 0; k < kCombs; ++k) {
                auto& comb = combs_[c][static_cast<size_t>(k)];
                // At least one sample, so buf is never empty and the position wrap works at any
                // rate.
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
        // Gains in dB from -96 to 0, time from 0.001 to 3000 ms, and a high-frequency ratio
        // strictly between 0 and 1; NaN fails each range.
        return !(!(p.fInGain >= -96 && p.fInGain <= 0) ||
                 !(p.fReverbMix >= -96 && p.fReverbMix <= 0) ||
                 !(p.fReverbTime >= 0.001f && p.fReverbTime <= 3000) ||
                 !(p.fHighFreqRTRatio >= 0.001f && p.fHighFreqRTRatio <= 0.999f));
    }
    void process(float* s, size_t frames) override {
        OA_FX_REVERB_PARAMS p;
        if (fetch(p)) {
            const uint32_t n = changeFrames(format_.freq);
            // Progress of any ramp under way; each Level starts its new ramp from the value it has
            // reached, so a change in mid-ramp does not jump.
            const float t = progress();
            auto set = [&](Level& l, double v) { l.set(static_cast<float>(v), t, n > 0); };
            set(inScale_, std::pow(10.0, p.fInGain / 20.0) * 0.015);
            set(wet_, std::pow(10.0, p.fReverbMix / 20.0));
            set(damp_, 0.4 * (1.0 - p.fHighFreqRTRatio));
            const double rt = p.fReverbTime / 1000.0;
            for (uint32_t c = 0; c < format_.chans; ++c) {
                for (auto& comb : combs_[c]) {
                    // Feedback g = 10^(-3·len/rt) makes a comb fall 60 dB after rt seconds. A
                    // 1116-sample comb at 44100 Hz is 0.0253 s; with rt = 1 s, g is about 0.84.
                    const double len = static_cast<double>(comb.buf.size()) / format_.freq;
                    set(comb.feedback, std::pow(10.0, -3.0 * len / rt));
                }
            }
            // A zero length (before any sound) leaves the ramp finished, so run<false> applies the
            // targets directly.
            rampLength_ = n;
            rampDone_ = 0;
        }
        // Clears the buffers and the damping states; read positions are kept.
        if (resetRequested_.exchange(false)) {
            for (uint32_t c = 0; c < format_.chans; ++c) {
                for (auto& comb : combs_[c])
                    std::fill(comb.buf.begin(), comb.buf.end(), 0.0f), comb.store = 0;
                for (auto& ap : allpasses_[c])
                    std::fill(ap.buf.begin(), ap.buf.end(), 0.0f);
            }
        }
        primed_ = primed_ || frames > 0;
        if (rampDone_ < rampLength_) {
            run<true>(s, frames);
            // rampDone_ grows by the frames used, capped at what was left, so progress ends at
            // exactly 1.
            rampDone_ += static_cast<uint32_t>(std::min<size_t>(frames, rampLength_ - rampDone_));
        } else if (wet_.to >= 1e-5f) { // below: -96 dB, nothing audible to add
            // Below the threshold the block passes unchanged and the combs are not updated, so
            // their content waits until the mix rises again.
            run<false>(s, frames);
        }
    }

private:
    // A parameter on its way from one value to another (the ramp's progress is shared).
    struct Level {
        float from = 0, to = 0;
        float at(float t) const { return from + (to - from) * t; }
        // With ramp, the new start is the value reached: from 0 to 1 at t = 0.5 becomes from 0.5.
        // Without ramp, both ends take v at once.
        void set(float v, float t, bool ramp) {
            from = ramp ? at(t) : v;
            to = v;
        }
    };
    struct Comb {
        std::vector<float> buf;
        size_t pos = 0;
        float store = 0;
        Level feedback{0.8f, 0.8f};
    };
    struct Allpass {
        std::vector<float> buf;
        size_t pos = 0;
    };
    float progress() const {
        // 1 when no ramp is running, so at() returns the target.
        return rampDone_ < rampLength_
                   ? static_cast<float>(rampDone_) / static_cast<float>(rampLength_)
                   : 1.0f;
    }

    template <bool Ramping> void run(float* s, size_t frames) {
        const uint32_t ch = format_.chans;
        const float step = Ramping ? 1.0f / static_cast<float>(rampLength_) : 0.0f;
        for (uint32_t c = 0; c < ch; ++c) {
            auto& combs = combs_[c];
            auto& aps = allpasses_[c];
            float* x = s + c;
            // Every channel restarts t from rampDone_, so all channels follow the same ramp within
            // a block.
            float t = Ramping ? static_cast<float>(rampDone_) * step : 1.0f;
            float inScale = inScale_.to, wet = wet_.to, damp = damp_.to;
            for (size_t i = 0; i < frames; ++i, x += ch) {
                if constexpr (Ramping) {
                    // t stops at 1 when the block is longer than the rest of the ramp.
                    t = std::min(1.0f, t + step);
                    inScale = inScale_.at(t);
                    wet = wet_.at(t);
                    damp = damp_.at(t);
                }
                // A constant far below hearing keeps the recursions out of denormal numbers.
                const float in = *x * inScale + 1e-18f;
                float out = 0;
                for (auto& comb : combs) {
                    float& slot = comb.buf[comb.pos];
                    const float y = slot;
                    // One-pole low-pass inside the loop: damp 0 passes the comb output, and a
                    // larger damp dulls the highs on each pass; damp = 0.4·(1 - ratio), so ratio
                    // 0.5 gives 0.2.
                    comb.store = y * (1 - damp) + comb.store * damp;
                    // The output y was read before this write, so the slot now holds new input
                    // plus the filtered, scaled repeat.
                    slot = in + comb.store * (Ramping ? comb.feedback.at(t) : comb.feedback.to);
                    if (++comb.pos == comb.buf.size())
                        comb.pos = 0;
                    out += y;
                }
                for (auto& ap : aps) {
                    float& slot = ap.buf[ap.pos];
                    const float b = slot;
                    // All-pass with gain 0.5: the buffer stores the input plus half the delayed
                    // value, and the output is the delayed value minus the input.
                    slot = out + b * 0.5f;
                    out = b - out;
                    if (++ap.pos == ap.buf.size())
                        ap.pos = 0;
                }
                *x = (1.0f - wet) * *x + wet * out * 3.0f;
            }
        }
    }

    Format format_;
    // Sized for the most channels; only the first format_.chans are set up and run.
    std::array<std::array<Comb, kCombs>, kMaxChannels> combs_;
    std::array<std::array<Allpass, kAllpasses>, kMaxChannels> allpasses_;
    Level inScale_{0.015f, 0.015f}, wet_{1, 1}, damp_;
    uint32_t rampLength_ = 0, rampDone_ = 0;
};

} // namespace

std::unique_ptr<Effect> Effect::create(uint32_t type, const Format& format) {
    switch (type) {
    case OA_FX_PEAKEQ:
        return makePeakEq(format);
    case OA_FX_COMPRESSOR:
        return std::make_unique<Compressor>(format);
    case OA_FX_ECHO:
        return std::make_unique<Echo>(format);
    case OA_FX_REVERB:
        return std::make_unique<Reverb>(format);
    default:
        // nullptr for an unknown type.
        return nullptr;
    }
}

} // namespace orvel::audio
