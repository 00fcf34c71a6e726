// Sample data and spectra: for a playing channel, what is being heard now (from its history);
// for a decode channel, the next data (consumed).
#include "Core.h"

#include <complex>
#include <mutex>

namespace orvel::audio {
namespace {

constexpr double kPi = 3.14159265358979323846;

// Magnitudes of an n-point real FFT (n a power of two, at most 1024) of `x`, Hann window,
// scaled so a full-scale sine at a bin centre gives 1.0. Writes n / 2 values.
void spectrum(const float* x, size_t n, float* out) {
    // Fixed room for the largest transform; fftSize never yields more than 1024, so n fits.
    std::complex<double> a[1024];
    for (size_t i = 0; i < n; ++i) {
        // Hann window w = 0.5(1 - cos(2πi/n)): 0 at i = 0 and 1 at i = n/2. Dividing by n rather
        // than n - 1 gives the periodic form.
        const double w =
            0.5 * (1.0 - std::cos(2 * kPi * static_cast<double>(i) / static_cast<double>(n)));
        a[i] = {x[i] * w, 0.0};
    }
    // Bit reversal.
    for (size_t i = 1, j = 0; i < n; ++i) {
        size_t bit = n >> 1;
        for (; j & bit; bit >>= 1)
            j ^= bit;
        j ^= bit;
        // Swapping only when i < j exchanges each pair once; a second swap would undo the first.
        if (i < j)
            std::swap(a[i], a[j]);
    }
    // Radix-2 butterflies over blocks of doubling length; wl = e^(-2πi/len) is the twiddle step,
    // so w runs through the len/2 roots of each block.
    for (size_t len = 2; len <= n; len <<= 1) {
        const double ang = -2 * kPi / static_cast<double>(len);
        const std::complex<double> wl(std::cos(ang), std::sin(ang));
        for (size_t i = 0; i < n; i += len) {
            std::complex<double> w(1.0, 0.0);
            for (size_t k = 0; k < len / 2; ++k) {
                const std::complex<double> u = a[i + k];
                const std::complex<double> v = a[i + k + len / 2] * w;
                a[i + k] = u + v;
                a[i + k + len / 2] = u - v;
                w *= wl;
            }
        }
    }
    // A sine of amplitude A at a bin centre gives A·n/2 unwindowed; the Hann window halves that to
    // A·n/4, so 4/n brings it back to A. Only the n/2 bins below Nyquist are written, since the
    // upper half mirrors them for real input.
    const double scale = 4.0 / static_cast<double>(n);
    for (size_t k = 0; k < n / 2; ++k)
        out[k] = static_cast<float>(std::abs(a[k]) * scale);
}

size_t fftSize(uint32_t length) {
    switch (length) {
    case OA_DATA_FFT256:
        return 256;
    case OA_DATA_FFT512:
        return 512;
    case OA_DATA_FFT1024:
        return 1024;
    default:
        return 0;
    }
}

// The `frames` frames of a playing channel being heard now, as floats.
void heardFrames(Channel& ch, float* out, size_t frames) {
    // lag is how far processing runs ahead of playback, so the heard frame sits that many frames
    // behind the latest history write. E.g. written 10000, lag 2048, frames 256: end = 8208 goes
    // to readHistory, capped at written so nothing unwritten is asked for.
    const uint64_t written = ch.historyWrite.load(std::memory_order_acquire);
    const int64_t lag = std::max<int64_t>(0, ch.procPos.load() - ch.heardPos.load());
    const int64_t heard = static_cast<int64_t>(written) - lag;
    const int64_t end =
        std::min<int64_t>(heard + static_cast<int64_t>(frames), static_cast<int64_t>(written));
    ch.readHistory(static_cast<uint64_t>(std::max<int64_t>(0, end)), out, frames);
}

} // namespace

uint32_t channelData(Channel& ch, void* buffer, uint32_t length) {
    const Format& f = ch.format;
    // Only a count: the bytes waiting in the ring, in the channel's format, or 0 while the ring
    // has no storage.
    if (length == OA_DATA_AVAILABLE) {
        setError(OA_OK);
        return ch.ring.allocated() ? static_cast<uint32_t>(ch.ring.available() * f.frameBytes())
                                   : 0;
    }
    if (!buffer)
        return failWith(OA_ERROR_ILLPARAM, 0xFFFFFFFFu);
    // The high bit marks a spectrum request; fftSize turns away any such value that is not one of
    // the three sizes.
    if (length & 0x80000000u) {
        const size_t n = fftSize(length);
        if (n == 0)
            return failWith(OA_ERROR_ILLPARAM, 0xFFFFFFFFu);
        // Zero-filled, so a short decode leaves silence at the end instead of stale values.
        std::vector<float> frames(n * f.chans, 0.0f);
        if (ch.decode) {
            // A decode channel consumes n frames as floats; a failure already carries its error
            // and is passed on.
            const uint32_t got =
                pullDecode(ch, frames.data(), static_cast<uint32_t>(n * f.chans * 4), true);
            if (got == 0xFFFFFFFFu)
                return got;
        } else {
            if (ch.state.load() != kPlaying)
                return failWith(OA_ERROR_NOPLAY, 0xFFFFFFFFu);
            heardFrames(ch, frames.data(), n);
        }
        // Channels are averaged to mono before the transform.
        std::vector<float> mono(n);
        for (size_t i = 0; i < n; ++i) {
            float sum = 0;
            for (uint32_t k = 0; k < f.chans; ++k)
                sum += frames[i * f.chans + k];
            mono[i] = sum / static_cast<float>(f.chans);
        }
        spectrum(mono.data(), n, static_cast<float*>(buffer));
        setError(OA_OK);
        // The count is the channel bytes the n frames span, not the n/2 floats written; e.g. 1024
        // points of 16-bit stereo give 4096.
        return static_cast<uint32_t>(n * f.frameBytes());
    }
    // A float channel always hands out floats, whatever the flag.
    const bool asFloat = (length & OA_DATA_FLOAT) != 0 || f.isFloat;
    const uint32_t bytes = length & ~OA_DATA_FLOAT;
    if (ch.decode)
        return pullDecode(ch, buffer, bytes, asFloat);
    if (ch.state.load() != kPlaying)
        return failWith(OA_ERROR_NOPLAY, 0xFFFFFFFFu);
    const uint32_t outFb = asFloat ? f.chans * 4 : f.frameBytes();
    // Bytes that do not fill a whole frame are ignored: 1001 bytes of 16-bit stereo give 250
    // frames and a return of 1000.
    const size_t frames = bytes / outFb;
    std::vector<float> tmp(frames * f.chans);
    heardFrames(ch, tmp.data(), frames);
    if (asFloat)
        std::memcpy(buffer, tmp.data(), frames * outFb);
    else
        fromFloat(Format{f.freq, f.chans, false}, tmp.data(), buffer, frames);
    setError(OA_OK);
    return static_cast<uint32_t>(frames * outFb);
}

} // namespace orvel::audio
