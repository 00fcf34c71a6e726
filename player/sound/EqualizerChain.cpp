/*
 * Labels, clamps and the effect chain behind the equalizer: Attach puts one peaking-equalizer
 * effect and one compressor on a stream, then SetBand and SetPreamp keep their gains following the
 * sliders. Both setters read the effect's current parameters and replace only the gain, so the
 * centres and bandwidth written at Attach stay as they were.
 */
#include "sound/EqualizerChain.h"

#include <algorithm>

namespace orvel::sound {

std::string BandLabel(int band) {
    static const char* const labels[kBandCount] = {
        "31Hz",   "63Hz",   "125Hz",   "250Hz",   "370Hz",   "500Hz",
        "750Hz",  "1000Hz", "1500Hz",  "2000Hz",  "3000Hz",  "4000Hz",
        "6000Hz", "8000Hz", "10000Hz", "12000Hz", "14000Hz", "16000Hz"};
    // A band outside 0..17 gets an empty label, so BandNotice then yields only the number.
    if (band < 0 || band >= kBandCount)
        return {};
    return std::string("Eq[") + labels[band] + "]: ";
}

std::string BandNotice(int band, int sliderValue) {
    // Band 3 with the slider at -6 gives "Eq[250Hz]: 6". The value is not clamped here.
    return BandLabel(band) + std::to_string(-sliderValue);
}

int ClampBand(int position) {
    return std::clamp(position, kBandMin, kBandMax);
}

int ClampPreamp(int position) {
    return std::clamp(position, kPreampMin, kPreampMax);
}

bool EqualizerChain::Attach(OA_CHANNEL stream, const BandPositions& bands, int preamp) {
    // Only the same stream is cleared first, so it never carries two chains. A different stream
    // keeps its effects, and only this object's handles move on.
    if (attached() && stream_ == stream)
        Remove();
    const OA_FX eq = OA_ChannelSetFX(stream, OA_FX_PEAKEQ, 0);
    if (!eq)
        return false;
    // Every band is created flat first, then given its gain: a band is born with the
    // parameters it is first written with.
    for (int b = 0; b < kBandCount; ++b) {
        const OA_FX_PEAKEQ_PARAMS p{b,    kBandwidthOctaves, 0.0f, kBandCentres[b],
                                    0.0f, OA_FX_CHANALL};
        OA_FXSetParameters(eq, &p);
    }
    stream_ = stream;
    peakEq_ = eq;
    for (int b = 0; b < kBandCount; ++b)
        SetBand(b, bands[b]);
    // If the compressor is refused, preamp_ stays 0 and SetPreamp does nothing, yet Attach still
    // returns true.
    preamp_ = OA_ChannelSetFX(stream, OA_FX_COMPRESSOR, 0);
    SetPreamp(preamp);
    return true;
}

void EqualizerChain::SetBand(int band, int sliderValue) {
    if (!peakEq_ || band < 0 || band >= kBandCount)
        return;
    OA_FX_PEAKEQ_PARAMS p{};
    p.lBand = band;
    if (!OA_FXGetParameters(peakEq_, &p))
        return;
    // The slider at 15 gives -15 dB. A value beyond the range is clamped first, so 20 also gives
    // -15 dB.
    p.fGain = static_cast<float>(-ClampBand(sliderValue));
    OA_FXSetParameters(peakEq_, &p);
}

void EqualizerChain::SetPreamp(int preampValue) {
    if (!preamp_)
        return;
    OA_FX_COMPRESSOR_PARAMS c{};
    if (!OA_FXGetParameters(preamp_, &c))
        return;
    // With a ratio of 1 the compressor never compresses: it only applies the gain.
    c.fGain = static_cast<float>(-ClampPreamp(preampValue));
    c.fThreshold = -60.0f;
    c.fRatio = 1.0f;
    OA_FXSetParameters(preamp_, &c);
}

void EqualizerChain::Remove() {
    if (peakEq_)
        OA_ChannelRemoveFX(stream_, peakEq_);
    if (preamp_)
        OA_ChannelRemoveFX(stream_, preamp_);
    peakEq_ = preamp_ = 0;
    stream_ = 0;
}

} // namespace orvel::sound
