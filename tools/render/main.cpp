// orvel-render: decodes a file or URL through the audio library in decode mode, with the player's
// sound chain (18-band equalizer and preamp or a stored preset, echo, reverb, rate, volume, pan,
// voice removal, a DSP plug-in and LADSPA plug-ins), and writes the result to a WAV file. Prints
// the seconds rendered and the speed.
#include "Plugins.h"
#include "sound/DspPluginHost.h"
#include "sound/SampleHooks.h"

#include "orvel/audio.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

using orvel::sound::kBandCentres;

// Writes to stderr. It runs for -h and --help (exit 0), for an unknown option and for a wrong
// number of paths (both exit 2).
void usage() {
    std::fprintf(stderr,
                 "usage: orvel-render [options] INPUT OUTPUT.wav\n"
                 "  INPUT is a file the player plays, a CD track (DRIVE-OR-IMAGE/TrackNN.cda) or\n"
                 "  an http(s) URL; OUTPUT may be - for none.\n"
                 "  --eq G0,G1,...,G17  gains in dB of the 18 bands (45 Hz .. 16 kHz)\n"
                 "  --band N=GAIN       gain in dB of band N (0..17)\n"
                 "  --preamp DB         preamp gain in dB\n"
                 "  --preset NAME       the bands of a stored equalizer preset (--eq and --band\n"
                 "                      change them further)\n"
                 "  --presets FILE      where presets are read (default: the player's\n"
                 "                      configs/pressets.ini)\n"
                 "  --echo P            echo amount 0..30 (wet/dry P*1.2 %%, feedback 30 %%)\n"
                 "  --reverb P          reverb amount 0..20 (mix 0.012*(P-20)^3 dB, 1200 ms)\n"
                 "  --freq HZ           playback rate in Hz\n"
                 "  --volume V          volume 0..1\n"
                 "  --pan P             pan -1..1\n"
                 "  --voice             voice removal ((right - left) / 2 on both channels)\n"
                 "  --dsp FILE          a DSP plug-in of the Winamp layout (dsp_*.so), module 0\n"
                 "  --ladspa SPEC       a LADSPA plug-in, [LIBRARY:]LABEL[:PORT=VALUE,...] with\n"
                 "                      ports by name or number; repeatable, run in order\n"
                 "  --start S           start at S seconds\n"
                 "  --length S          render at most S seconds\n"
                 "  --float             write 32-bit float samples\n"
                 "  https servers are checked against the system's certificate authorities, or\n"
                 "  against those in the PEM file named by ORVEL_AUDIO_CA_FILE.\n");
}

// Builds a 44-byte RIFF/WAVE header with a 16-byte fmt chunk. The caller writes header(0) first so
// the samples start at byte 44, sets bytes after rendering, then calls finish() to rewrite the
// header with the real data size. A null f means no output file.
struct WavWriter {
    FILE* f = nullptr;
    uint32_t rate = 0, chans = 0, bits = 16;
    bool isFloat = false;
    uint64_t bytes = 0;
    // Writes the value's in-memory bytes as they are.
    void u32(uint32_t v) { std::fwrite(&v, 4, 1, f); }
    void u16(uint16_t v) { std::fwrite(&v, 2, 1, f); }
    void header(uint32_t dataBytes) {
        // Bytes per frame, for example 2 channels × 16 bits / 8 = 4, which gives a byte rate of
        // 44100 × 4 = 176400.
        const uint32_t block = chans * bits / 8;
        std::fwrite("RIFF", 1, 4, f);
        // 36 covers the "WAVE" tag, the 8-byte fmt chunk header with its 16 bytes of format, and
        // the 8-byte data chunk header.
        u32(36 + dataBytes);
        std::fwrite("WAVEfmt ", 1, 8, f);
        u32(16);
        // Format tag 3 marks IEEE float samples and 1 marks integer PCM.
        u16(isFloat ? 3 : 1);
        u16(static_cast<uint16_t>(chans));
        u32(rate);
        u32(rate * block);
        u16(static_cast<uint16_t>(block));
        u16(static_cast<uint16_t>(bits));
        std::fwrite("data", 1, 4, f);
        u32(dataBytes);
    }
    bool finish() {
        if (!f)
            return true;
        // Clamps the data size so it fits the 32-bit header field.
        const uint32_t size = bytes > 0xFFFFFFF0u ? 0xFFFFFFF0u : static_cast<uint32_t>(bytes);
        // If the output cannot seek, the placeholder header from header(0) stays, with zero sizes.
        if (std::fseek(f, 0, SEEK_SET) == 0)
            header(size); // patch the sizes when the output can seek
        // Returns the fclose result, so failures in flushing buffered writes are reported too.
        return std::fclose(f) == 0;
    }
};

// Accepts only text that is a finite number from its first to its last character. "3x", "", "inf"
// and "nan" are rejected, while "1e3" and " 2" are accepted.
bool number(const char* text, double& out) {
    char* end = nullptr;
    out = std::strtod(text, &end);
    return end && end != text && *end == '\0' && std::isfinite(out);
}

} // namespace

// Exit codes: 0 for success or help, 2 for argument, preset and --ladspa spec errors, and 1 for
// failures while opening, configuring or writing.
int main(int argc, char** argv) {
    // eq holds the gains in dB. bandSet records the bands given by --eq or --band, so a preset,
    // applied after parsing, leaves them alone whatever the option order.
    double eq[18] = {};
    bool eqUsed = false;
    // A length of -1 means no limit, and a freq of 0 leaves the stream's own rate.
    double preamp = 0, echo = 0, reverb = 0, freq = 0, volume = 1, pan = 0, start = 0, length = -1;
    bool voice = false, asFloat = false;
    bool bandSet[18] = {};
    std::string presetName, presetsFile, dspFile;
    std::vector<orvel::render::LadspaSpec> ladspa;
    std::vector<std::string> paths;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Consumes the next argument. It exits with 2 when the argument is missing or not a
        // number.
        auto value = [&](double& out) {
            if (i + 1 >= argc || !number(argv[++i], out)) {
                std::fprintf(stderr, "orvel-render: %s needs a number\n", a.c_str());
                std::exit(2);
            }
        };
        // An option that needs a value but is last on the line fails its i + 1 < argc test and
        // ends in the unknown-option branch.
        if (a == "--eq" && i + 1 < argc) {
            std::string list = argv[++i];
            size_t at = 0;
            // Items fill bands 0, 1, 2 and so on. "1,2" sets only bands 0 and 1, items after the
            // 18th are ignored, and an empty item such as the one after the trailing comma in "1,"
            // is rejected.
            for (int b = 0; b < 18 && at <= list.size(); ++b) {
                const size_t comma = list.find(',', at);
                const std::string item =
                    list.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
                if (!number(item.c_str(), eq[b])) {
                    std::fprintf(stderr, "orvel-render: bad --eq value \"%s\"\n", item.c_str());
                    return 2;
                }
                bandSet[b] = true;
                if (comma == std::string::npos)
                    break;
                at = comma + 1;
            }
            eqUsed = true;
        } else if (a == "--band" && i + 1 < argc) {
            const std::string setting = argv[++i];
            const size_t eqSign = setting.find('=');
            double band = -1, gain = 0;
            // N is read as a number, so "7.5" passes the 0..17 range check and the int cast
            // truncates it to band 7.
            if (eqSign == std::string::npos || !number(setting.substr(0, eqSign).c_str(), band) ||
                !number(setting.substr(eqSign + 1).c_str(), gain) || band < 0 || band > 17) {
                std::fprintf(stderr, "orvel-render: --band wants N=GAIN with N in 0..17\n");
                return 2;
            }
            eq[static_cast<int>(band)] = gain;
            bandSet[static_cast<int>(band)] = true;
            eqUsed = true;
        } else if (a == "--preamp") {
            value(preamp);
            // A preamp alone is enough to build the equalizer stage.
            eqUsed = true;
        } else if (a == "--preset" && i + 1 < argc) {
            presetName = argv[++i];
            eqUsed = true;
        } else if (a == "--presets" && i + 1 < argc) {
            presetsFile = argv[++i];
        } else if (a == "--dsp" && i + 1 < argc) {
            dspFile = argv[++i];
        } else if (a == "--ladspa" && i + 1 < argc) {
            orvel::render::LadspaSpec spec;
            std::string why;
            if (!orvel::render::ParseLadspaSpec(argv[++i], spec, &why)) {
                std::fprintf(stderr, "orvel-render: --ladspa: %s\n", why.c_str());
                return 2;
            }
            ladspa.push_back(spec);
        } else if (a == "--echo") {
            value(echo);
        } else if (a == "--reverb") {
            value(reverb);
        } else if (a == "--freq") {
            value(freq);
        } else if (a == "--volume") {
            value(volume);
        } else if (a == "--pan") {
            value(pan);
        } else if (a == "--start") {
            value(start);
        } else if (a == "--length") {
            value(length);
        } else if (a == "--voice") {
            voice = true;
        } else if (a == "--float") {
            asFloat = true;
        } else if (a == "-h" || a == "--help") {
            usage();
            return 0;
        } else if (!a.empty() && a[0] == '-' && a != "-") {
            std::fprintf(stderr, "orvel-render: unknown option %s\n", a.c_str());
            usage();
            return 2;
        } else {
            paths.push_back(a);
        }
    }
    if (paths.size() != 2) {
        usage();
        return 2;
    }
    // The preset is loaded only after all options are parsed, so --presets may come after
    // --preset.
    if (!presetName.empty()) {
        orvel::sound::BandPositions preset{};
        std::string why;
        if (presetsFile.empty())
            presetsFile = orvel::render::DefaultPresetsFile();
        if (!orvel::render::LoadPreset(presetsFile, presetName, preset, &why)) {
            std::fprintf(stderr, "orvel-render: %s\n", why.c_str());
            return 2;
        }
        // Only bands not set by --eq or --band take the preset. For example, a stored slider of
        // -12 becomes +12 dB.
        for (int b = 0; b < 18; ++b)
            if (!bandSet[b])
                eq[b] = -preset[b]; // a slider position is the negated gain
    }
    const std::string& input = paths[0];
    const uint32_t flags = OA_STREAM_DECODE | (asFloat ? OA_SAMPLE_FLOAT : 0u);
    // rfind with position 0 only matches at the start, so this is a prefix test.
    const bool isUrl = input.rfind("http://", 0) == 0 || input.rfind("https://", 0) == 0;
    const OA_CHANNEL h = isUrl ? OA_StreamCreateURL(input.c_str(), 0, flags, nullptr, nullptr)
                               : OA_StreamCreateFile(0, input.c_str(), 0, 0, flags);
    if (!h) {
        std::fprintf(stderr, "orvel-render: cannot open %s (error %d)\n", input.c_str(),
                     OA_ErrorGetCode());
        return 1;
    }
    // The stream's rate and channel count size the WAV header and the frames read.
    OA_CHANNELINFO info{};
    OA_ChannelGetInfo(h, &info);

    // The chain as the player builds it: the DSP plug-in's hook, voice removal, then the
    // equalizer (echo and reverb run first, by their priority).
    orvel::sound::DspPluginHost dsp;
    if (!dspFile.empty()) {
        orvel::sound::WinampDspPlugin plugin;
        std::string why;
        // A load failure fills why. A Select failure leaves why empty, hence the fallback message.
        if (!orvel::sound::LoadWinampDsp(dspFile, plugin, &why) ||
            !dsp.Select(dsp.Add(plugin), h)) {
            std::fprintf(stderr, "orvel-render: cannot use the DSP plug-in %s: %s\n",
                         dspFile.c_str(), why.empty() ? "it did not start" : why.c_str());
            return 1;
        }
    }
    // The chain owns the plug-in instances and stays alive in main's scope for the whole rendering
    // loop.
    orvel::render::LadspaChain ladspaChain;
    for (const auto& spec : ladspa) {
        std::string why;
        if (!ladspaChain.Add(h, spec, &why)) {
            std::fprintf(stderr, "orvel-render: --ladspa: %s\n", why.c_str());
            return 1;
        }
    }
    if (voice)
        OA_ChannelSetDSP(h, orvel::sound::VoiceRemovalFor(h), nullptr, 0);
    if (eqUsed) {
        // One peak-equalizer effect gets 18 parameter calls, each carrying its band index b,
        // bandwidth 0.341 and the band's centre from kBandCentres.
        const OA_FX peq = OA_ChannelSetFX(h, OA_FX_PEAKEQ, 0);
        for (int b = 0; b < 18; ++b) {
            OA_FX_PEAKEQ_PARAMS p{
                b, 0.341f, 0.0f, kBandCentres[b], static_cast<float>(eq[b]), OA_FX_CHANALL};
            OA_FXSetParameters(peq, &p);
        }
        // With a ratio of 1 the compressor does not reduce the level, so it only applies fGain as
        // the preamp.
        const OA_FX comp = OA_ChannelSetFX(h, OA_FX_COMPRESSOR, 0);
        OA_FX_COMPRESSOR_PARAMS c{};
        OA_FXGetParameters(comp, &c);
        c.fGain = static_cast<float>(preamp);
        c.fThreshold = -60.0f;
        c.fRatio = 1.0f;
        OA_FXSetParameters(comp, &c);
    }
    if (echo > 0) {
        const OA_FX fx = OA_ChannelSetFX(h, OA_FX_ECHO, 1);
        OA_FX_ECHO_PARAMS p{};
        OA_FXGetParameters(fx, &p);
        // Example: echo 10 gives a wet/dry mix of 12, and anything above 30 is clamped to 30,
        // giving 36.
        p.fWetDryMix = static_cast<float>(std::fmin(echo, 30) * 1.2);
        p.fFeedback = 30.0f;
        OA_FXSetParameters(fx, &p);
    }
    if (reverb > 0) {
        const OA_FX fx = OA_ChannelSetFX(h, OA_FX_REVERB, 1);
        OA_FX_REVERB_PARAMS p{};
        OA_FXGetParameters(fx, &p);
        // Traced: P = 20 gives r = 0 and 0 dB; P = 10 gives r = -10 and 0.012 × -1000 = -12 dB; P
        // = 1 gives r = -19 and about -82.3 dB.
        const double r = std::fmin(reverb, 20) - 20;
        p.fReverbMix = static_cast<float>(0.012 * r * r * r);
        p.fReverbTime = 1200.0f;
        p.fHighFreqRTRatio = 0.1f;
        OA_FXSetParameters(fx, &p);
    }
    if (freq > 0)
        OA_ChannelSetAttribute(h, OA_ATTRIB_FREQ, static_cast<float>(freq));
    OA_ChannelSetAttribute(h, OA_ATTRIB_VOL, static_cast<float>(volume));
    OA_ChannelSetAttribute(h, OA_ATTRIB_PAN, static_cast<float>(pan));
    if (start > 0 &&
        !OA_ChannelSetPosition(h, static_cast<uint64_t>(OA_ChannelSeconds2Bytes(h, start)),
                               OA_POS_BYTE)) {
        std::fprintf(stderr, "orvel-render: cannot start at %g s (error %d)\n", start,
                     OA_ErrorGetCode());
        return 1;
    }

    WavWriter wav;
    wav.rate = info.freq;
    wav.chans = info.chans;
    wav.isFloat = asFloat;
    wav.bits = asFloat ? 32 : 16;
    // With "-" nothing is written, but the audio is still decoded and timed.
    if (paths[1] != "-") {
        wav.f = std::fopen(paths[1].c_str(), "wb");
        if (!wav.f) {
            std::fprintf(stderr, "orvel-render: cannot write %s\n", paths[1].c_str());
            return 1;
        }
        wav.header(0);
    }
    const uint32_t frameBytes = info.chans * (asFloat ? 4 : 2);
    // Rounding to whole frames keeps the limit frame-aligned. For example, 1.5 s at 44100 Hz in
    // stereo 16-bit is 66150 frames × 4 = 264600 bytes. A negative length means no limit.
    const uint64_t limit =
        length >= 0 ? static_cast<uint64_t>(length * info.freq) * frameBytes : UINT64_MAX;
    // Reads 8192 frames at a time, which is 32768 bytes for stereo 16-bit.
    std::vector<uint8_t> buf(static_cast<size_t>(frameBytes) * 8192);
    const auto t0 = std::chrono::steady_clock::now();
    uint64_t total = 0;
    while (total < limit) {
        // Never asks for more than the bytes left, so the final read stops exactly at the limit.
        const uint32_t want = static_cast<uint32_t>(std::min<uint64_t>(buf.size(), limit - total));
        const uint32_t got = OA_ChannelGetData(h, buf.data(), want);
        // Both the 0xFFFFFFFF return and zero bytes end the loop.
        if (got == 0xFFFFFFFFu || got == 0)
            break;
        if (wav.f && std::fwrite(buf.data(), 1, got, wav.f) != got) {
            std::fprintf(stderr, "orvel-render: write failed\n");
            return 1;
        }
        total += got;
    }
    // Must be set before finish() so the patched header carries the real data size.
    wav.bytes = total;
    const double took =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    dsp.Stop(); // the plug-in's Quit, after its hook is off the stream
    OA_StreamFree(h);
    if (!wav.finish()) {
        std::fprintf(stderr, "orvel-render: write failed\n");
        return 1;
    }
    // The reverse of the limit calculation: 264600 / 4 / 44100 = 1.5 s.
    const double seconds = static_cast<double>(total) / frameBytes / info.freq;
    std::printf("rendered %.3f s in %.3f s (%.1fx realtime)\n", seconds, took,
                took > 0 ? seconds / took : 0.0);
    return 0;
}
