#pragma once
// The 18-band equalizer on a stream of the audio library: one peaking-equalizer effect holding
// all bands and a compressor used as a plain gain stage for the preamp. Slider positions are the
// window's (-15..15 per band, -12..12 for the preamp, a lower thumb meaning less gain): the gain
// in dB is the negated position. All calls on the user-interface thread.
#include "orvel/audio.h"

#include <array>
#include <string>

namespace orvel::sound {

constexpr int kBandCount = 18;
constexpr int kBandMin = -15, kBandMax = 15;
constexpr int kPreampMin = -12, kPreampMax = 12;
constexpr float kBandwidthOctaves = 0.341f;

// Centre of each band in Hz. The lowest band sits at 45 Hz although its label reads 31 Hz.
constexpr std::array<float, kBandCount> kBandCentres = {45,   63,   125,   250,   370,   500,
                                                        750,  1000, 1500,  2000,  3000,  4000,
                                                        6000, 8000, 10000, 12000, 14000, 16000};

using BandPositions = std::array<int, kBandCount>;

// "Eq[2000Hz]: " for band 9.
std::string BandLabel(int band);
// The title display's notice for a band's slider: label + the gain in dB, "Eq[250Hz]: 6".
std::string BandNotice(int band, int sliderValue);

int ClampBand(int position);
int ClampPreamp(int position);

class EqualizerChain {
public:
    EqualizerChain() = default;
    EqualizerChain(const EqualizerChain&) = delete;
    EqualizerChain& operator=(const EqualizerChain&) = delete;

    // Builds the chain on `stream` from the band and preamp positions. The chain of an earlier
    // stream is left where it is (a stream fading out keeps its own until it is freed); when
    // `stream` already holds this chain it is rebuilt, never doubled. False when the audio
    // library refused (no such stream): nothing is held then.
    bool Attach(OA_CHANNEL stream, const BandPositions& bands, int preamp);
    // One band of the attached chain follows its slider. Nothing when no chain is attached.
    void SetBand(int band, int sliderValue);
    void SetPreamp(int preampValue);
    // Takes both effects off the stream they were attached to.
    void Remove();

    bool attached() const { return peakEq_ != 0; }
    OA_CHANNEL stream() const { return stream_; }
    OA_FX peakEqHandle() const { return peakEq_; }
    OA_FX preampHandle() const { return preamp_; }

private:
    OA_CHANNEL stream_ = 0;
    OA_FX peakEq_ = 0;
    OA_FX preamp_ = 0;
};

} // namespace orvel::sound
