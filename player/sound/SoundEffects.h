#pragma once
// The DSP manager's effects on the current stream: echo and reverb (effects of the audio
// library), playback rate (the stream's rate attribute) and voice removal (a sample hook). The
// window's controls hold the values; this class puts them on the stream and keeps the handles.
// Each handle belongs to the stream it was made on: a stream fading out keeps its effects until
// it is freed, and a change of control only touches the current stream. All calls on the
// user-interface thread.
#include "orvel/audio.h"

#include <string>

namespace orvel::sound {

constexpr int kEchoMax = 30;   // echo track bar 0..30
constexpr int kReverbMax = 20; // reverb track bar 0..20

// Parameters for a track bar position.
float EchoWetDryMix(int position); // position x 1.2 (%)
float ReverbMixDb(int position);   // 0.012 x (position - 20)^3: -96 at 0, -12 at 10, 0 at 20
// The title display's notices ("Echo: 100%", "Echo: Disabled", "Reverb: 50%",
// "Frequency: 100%").
std::string EchoNotice(int position);
std::string ReverbNotice(int position);
std::string RateNotice(int positionHz, int pageSize);

class SoundEffects {
public:
    SoundEffects() = default;
    SoundEffects(const SoundEffects&) = delete;
    SoundEffects& operator=(const SoundEffects&) = delete;

    // The stream the controls act on from now on (0: none; changes then touch nothing).
    void SetStream(OA_CHANNEL stream) { stream_ = stream; }
    OA_CHANNEL stream() const { return stream_; }

    // The controls' handlers. An effect held for another stream (one fading out) is left
    // there; the current stream gets one of its own.
    void SetEcho(int position);
    void SetReverb(int position);
    void SetRate(int hz);
    void SetVoiceRemoval(bool on);

    // Re-applies everything to the current stream, in this order: voice removal, echo, reverb,
    // rate.
    void ApplyEffects(bool voice, int echo, int reverb, int rateHz);

    OA_FX echoHandle() const { return echo_.fx; }
    OA_FX reverbHandle() const { return reverb_.fx; }
    OA_DSP voiceHook() const { return voice_.dsp; }

private:
    OA_CHANNEL stream_ = 0;
    struct {
        OA_CHANNEL stream = 0;
        OA_FX fx = 0;
    } echo_, reverb_;
    struct {
        OA_CHANNEL stream = 0;
        OA_DSP dsp = 0;
    } voice_;
};

} // namespace orvel::sound
