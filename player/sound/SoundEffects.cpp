/*
 * Turns track bar positions into effect parameters and notices, and keeps each effect handle
 * together with the stream it was made on. Each setter compares that stream with stream_. At
 * position 0 or off, it removes the effect only from the current stream and forgets the handle.
 * Otherwise it makes a new effect when none is held for the current stream, then sets its
 * parameters.
 */
#include "sound/SoundEffects.h"

#include "sound/SampleHooks.h"

#include <cmath>

namespace orvel::sound {

namespace {
// Whole percent, halves to the even neighbour.
std::string percent(double value) {
    return std::to_string(static_cast<long long>(std::nearbyint(value))) + "%";
}
} // namespace

float EchoWetDryMix(int position) {
    return static_cast<float>(position * 1.2);
}

float ReverbMixDb(int position) {
    // Position 15 gives r = −5 and 0.012 × −125 = −1.5 dB.
    const double r = position - kReverbMax;
    return static_cast<float>(0.012 * r * r * r);
}

std::string EchoNotice(int position) {
    // Position 15 of 30 gives "Echo: 50%".
    return position > 0 ? "Echo: " + percent(position * 100.0 / kEchoMax) : "Echo: Disabled";
}

std::string ReverbNotice(int position) {
    return position > 0 ? "Reverb: " + percent(position * 100.0 / kReverbMax) : "Reverb: Disabled";
}

std::string RateNotice(int positionHz, int pageSize) {
    // pageSize is the number of Hz per percent: 48510 Hz with pageSize 441 gives "Frequency:
    // 110%"; a pageSize of 0 gives "0%".
    return "Frequency: " + percent(pageSize > 0 ? static_cast<double>(positionHz) / pageSize : 0.0);
}

void SoundEffects::SetEcho(int position) {
    if (position <= 0) {
        if (echo_.fx && echo_.stream == stream_)
            OA_ChannelRemoveFX(echo_.stream, echo_.fx);
        echo_ = {};
        return;
    }
    if (!stream_)
        return;
    if (!echo_.fx || echo_.stream != stream_) {
        echo_.fx = OA_ChannelSetFX(stream_, OA_FX_ECHO, 1);
        echo_.stream = echo_.fx ? stream_ : 0;
        if (!echo_.fx)
            return;
    }
    // The current parameters are read first so the fields not set here keep their values; if the
    // read fails the effect is left unchanged.
    OA_FX_ECHO_PARAMS p{};
    if (!OA_FXGetParameters(echo_.fx, &p))
        return;
    p.fWetDryMix = EchoWetDryMix(position);
    p.fFeedback = 30.0f;
    OA_FXSetParameters(echo_.fx, &p);
}

void SoundEffects::SetReverb(int position) {
    if (position <= 0) {
        if (reverb_.fx && reverb_.stream == stream_)
            OA_ChannelRemoveFX(reverb_.stream, reverb_.fx);
        reverb_ = {};
        return;
    }
    if (!stream_)
        return;
    OA_FX_REVERB_PARAMS p{};
    if (!reverb_.fx || reverb_.stream != stream_) {
        reverb_.fx = OA_ChannelSetFX(stream_, OA_FX_REVERB, 1);
        reverb_.stream = reverb_.fx ? stream_ : 0;
        if (!reverb_.fx || !OA_FXGetParameters(reverb_.fx, &p))
            return;
        // A new reverb starts at −96 dB mix, with its time and high-frequency ratio set once; the
        // position's mix is applied just below.
        p.fReverbMix = -96.0f;
        p.fReverbTime = 1200.0f;
        p.fHighFreqRTRatio = 0.1f;
        OA_FXSetParameters(reverb_.fx, &p);
    }
    if (!OA_FXGetParameters(reverb_.fx, &p))
        return;
    p.fReverbMix = ReverbMixDb(position);
    OA_FXSetParameters(reverb_.fx, &p);
}

void SoundEffects::SetRate(int hz) {
    // A rate of 0 or below leaves the stream's rate unchanged.
    if (stream_ && hz > 0)
        OA_ChannelSetAttribute(stream_, OA_ATTRIB_FREQ, static_cast<float>(hz));
}

void SoundEffects::SetVoiceRemoval(bool on) {
    const bool here = voice_.dsp && voice_.stream == stream_;
    if (!on) {
        if (here)
            OA_ChannelRemoveDSP(voice_.stream, voice_.dsp);
        voice_ = {};
        return;
    }
    if (here || !stream_)
        return; // once per stream: a second hook would cancel the first one's result
    voice_.dsp = OA_ChannelSetDSP(stream_, VoiceRemovalFor(stream_), nullptr, 0);
    voice_.stream = voice_.dsp ? stream_ : 0;
}

void SoundEffects::ApplyEffects(bool voice, int echo, int reverb, int rateHz) {
    // Voice removal runs first, so a voice hook made here goes on the stream before echo and
    // reverb are created.
    SetVoiceRemoval(voice);
    SetEcho(echo);
    SetReverb(reverb);
    SetRate(rateHz);
}

} // namespace orvel::sound
