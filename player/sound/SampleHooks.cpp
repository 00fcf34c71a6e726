/*
 * Implements voice removal for 16-bit and float stereo buffers, whose hook length is in bytes, and
 * the float to 16-bit conversion.
 */
#include "sound/SampleHooks.h"

#include <cmath>

namespace orvel::sound {

void VoiceRemovalHook(OA_DSP, OA_CHANNEL, void* buffer, uint32_t length, void*) {
    auto* s = static_cast<int16_t*>(buffer);
    // Four bytes per frame: the buffer is read as two 16-bit channels.
    const std::size_t pairs = length / 4;
    for (std::size_t i = 0; i < pairs; ++i) {
        // Computed in int, the extremes (32767 − (−32768)) / 2 = 32767 still fit in int16_t.
        const int v = (s[2 * i + 1] - s[2 * i]) / 2; // C++ division truncates toward zero
        s[2 * i] = s[2 * i + 1] = static_cast<int16_t>(v);
    }
}

void VoiceRemovalFloatHook(OA_DSP, OA_CHANNEL, void* buffer, uint32_t length, void*) {
    auto* s = static_cast<float*>(buffer);
    const std::size_t pairs = length / 8;
    for (std::size_t i = 0; i < pairs; ++i)
        s[2 * i] = s[2 * i + 1] = (s[2 * i + 1] - s[2 * i]) * 0.5f;
}

bool IsFloatStream(OA_CHANNEL stream) {
    OA_CHANNELINFO info{};
    // A stream whose info cannot be read counts as 16-bit.
    return OA_ChannelGetInfo(stream, &info) && (info.flags & OA_SAMPLE_FLOAT) != 0;
}

OA_DSPPROC VoiceRemovalFor(OA_CHANNEL stream) {
    return IsFloatStream(stream) ? VoiceRemovalFloatHook : VoiceRemovalHook;
}

int16_t FloatToSample(float v) {
    // NaN fails every comparison, so it lands here; v == v then tells it apart from −1 and below.
    if (!(v > -1.0f)) // also a NaN
        return v == v ? static_cast<int16_t>(-32768) : static_cast<int16_t>(0);
    if (v >= 32767.0f / 32768.0f)
        return 32767;
    // For example, 0.5 becomes lrintf(16384.0) = 16384.
    return static_cast<int16_t>(std::lrintf(v * 32768.0f));
}

} // namespace orvel::sound
