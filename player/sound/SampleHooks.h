#pragma once
// Sample hooks of the audio library that the player attaches to streams. The player's streams
// carry 16-bit interleaved samples; streams made with OA_SAMPLE_FLOAT (offline rendering) carry
// floats, and each hook has a form for them.
#include "orvel/audio.h"

#include <cstddef>
#include <cstdint>

namespace orvel::sound {

// Voice removal: each pair of samples (left, right) becomes v, v with v = (right - left) / 2,
// truncated toward zero. What both channels share, such as a voice in the middle, cancels; the
// result is mono. The user pointer is unused.
// Thread: the mixing thread (decode channels: the thread pulling the data). Never blocks.
void VoiceRemovalHook(OA_DSP, OA_CHANNEL, void* buffer, uint32_t length, void* user);
void VoiceRemovalFloatHook(OA_DSP, OA_CHANNEL, void* buffer, uint32_t length, void* user);

// The hook that suits a stream's sample format.
OA_DSPPROC VoiceRemovalFor(OA_CHANNEL stream);

// True when the stream's samples are floats.
bool IsFloatStream(OA_CHANNEL stream);

// 16-bit <-> float at full scale 32768, the conversion back rounding to nearest and clipping
// (a non-finite value becomes silence).
inline float SampleToFloat(int16_t v) {
    return static_cast<float>(v) * (1.0f / 32768.0f);
}
int16_t FloatToSample(float v);

} // namespace orvel::sound
