/*
 * Runs one LADSPA plug-in in place on a stream's interleaved samples. The constructor makes one
 * instance per channel or channel pair. It gives each instance float buffers of kChunk frames and
 * its own copies of the control values, and wires the plug-in's ports to them. Process refreshes
 * those copies from the shared LadspaControlValues, then, chunk by chunk, copies frames into the
 * buffers, calls the plug-in and writes the outputs back. AttachLadspaRun installs Process as a
 * sample hook matched to the stream's sample format.
 */
#include "sound/LadspaRun.h"

#include "sound/SampleHooks.h"

#include <algorithm>
#include <cmath>

namespace orvel::sound {

// Each shared value starts at its port's default for this rate.
LadspaControlValues::LadspaControlValues(const LadspaPlugin& plugin, unsigned long rate)
    : values_(plugin.controls.size()) {
    for (std::size_t i = 0; i < plugin.controls.size(); ++i)
        values_[i].store(plugin.controls[i].defaultAt(rate));
}

LadspaRun::LadspaRun(const LadspaPlugin& plugin, uint32_t rate, uint32_t chans,
                     std::shared_ptr<const LadspaControlValues> values)
    : d_(plugin.descriptor), chans_(chans), values_(std::move(values)) {
    // Any failed precondition returns with no instances and ok_ still false, so Process and
    // AttachLadspaRun do nothing.
    if (!d_ || chans == 0 || rate == 0 || !values_ || values_->size() != plugin.controls.size())
        return;
    for (const LadspaControl& c : plugin.controls)
        controlPorts_.push_back(c.port);
    const bool stereo = plugin.stereo();
    // A stereo plug-in steps by two: with 5 channels, instances start at 0, 2 and 4, and the one
    // at 4 has pair false.
    for (uint32_t ch = 0; ch < chans; ch += stereo ? 2 : 1) {
        Instance in;
        in.first = ch;
        in.pair = stereo && ch + 1 < chans;
        in.handle = d_->instantiate(d_, rate);
        // ok_ stays false; instances already pushed are deactivated and cleaned up by the
        // destructor.
        if (!in.handle)
            return;
        instances_.push_back(std::move(in));
        Instance& i = instances_.back();
        const std::size_t ports = stereo ? 2 : 1;
        for (std::size_t k = 0; k < ports; ++k) {
            // Buffers are sized once to kChunk, and run never passes more frames than that, so the
            // port pointers handed to the plug-in stay valid and Process never allocates.
            i.in[k].assign(kChunk, 0.0f);
            i.out[k].assign(kChunk, 0.0f);
            d_->connect_port(i.handle, plugin.audioIn[k], i.in[k].data());
            d_->connect_port(i.handle, plugin.audioOut[k], i.out[k].data());
        }
        i.controls.assign(controlPorts_.size(), 0.0f);
        for (std::size_t k = 0; k < controlPorts_.size(); ++k) {
            // Each instance has its own copy of the controls, which is what the plug-in reads; the
            // shared values only reach it through pickUpControls.
            i.controls[k] = values_->get(k);
            d_->connect_port(i.handle, controlPorts_[k], &i.controls[k]);
        }
        i.outputs.assign(plugin.controlOut.size(), 0.0f);
        for (std::size_t k = 0; k < plugin.controlOut.size(); ++k)
            d_->connect_port(i.handle, plugin.controlOut[k], &i.outputs[k]);
        if (d_->activate)
            d_->activate(i.handle);
        // active is set only after activation, so the destructor deactivates only instances that
        // were activated.
        i.active = true;
    }
    ok_ = true;
}

LadspaRun::~LadspaRun() {
    for (Instance& i : instances_) {
        if (i.active && d_->deactivate)
            d_->deactivate(i.handle);
        // cleanup runs for every instance that was instantiated, whether or not it was activated.
        if (d_->cleanup)
            d_->cleanup(i.handle);
    }
}

void LadspaRun::pickUpControls() {
    // Controls are refreshed once per Process call, so a change made in the dialog takes effect
    // between blocks, never partway through one.
    for (Instance& i : instances_)
        for (std::size_t k = 0; k < i.controls.size(); ++k)
            i.controls[k] = values_->get(k);
}

namespace {
inline float toFloat(int16_t v) {
    return SampleToFloat(v);
}
inline float toFloat(float v) {
    return v;
}
inline void store(int16_t& to, float v) {
    to = FloatToSample(v);
}
inline void store(float& to, float v) {
    // A NaN or infinite output is written as 0, which is silence.
    to = std::isfinite(v) ? v : 0.0f;
}
} // namespace

template <class T> void LadspaRun::run(T* s, std::size_t frames) {
    if (!ok_)
        return;
    pickUpControls();
    const uint32_t c = chans_;
    // A long block is cut into kChunk pieces: 2500 frames run as 1024, 1024 and 452.
    for (std::size_t done = 0; done < frames;) {
        const std::size_t n = std::min(kChunk, frames - done);
        T* block = s + done * c;
        for (Instance& i : instances_) {
            // For an odd last channel b equals a, so both plug-in inputs read that channel and
            // only the left output is written back.
            const uint32_t a = i.first, b = i.pair ? i.first + 1 : i.first;
            // in[1] is filled only for stereo plug-ins, so it tells the instance's port count.
            const bool stereo = !i.in[1].empty();
            for (std::size_t f = 0; f < n; ++f) {
                i.in[0][f] = toFloat(block[f * c + a]);
                if (stereo)
                    i.in[1][f] = toFloat(block[f * c + b]);
            }
            d_->run(i.handle, static_cast<unsigned long>(n));
            for (std::size_t f = 0; f < n; ++f) {
                store(block[f * c + a], i.out[0][f]);
                if (i.pair)
                    store(block[f * c + b], i.out[1][f]);
            }
        }
        done += n;
    }
}

void LadspaRun::Process(int16_t* samples, std::size_t frames) {
    run(samples, frames);
}

void LadspaRun::Process(float* samples, std::size_t frames) {
    run(samples, frames);
}

namespace {
// Thread: the mixing thread (decode channels: the puller). Never blocks.
void ladspaHook16(OA_DSP, OA_CHANNEL, void* buffer, uint32_t length, void* user) {
    auto* run = static_cast<LadspaRun*>(user);
    // length is in bytes: 4096 bytes of 16-bit stereo is 4096 / (2 × 2) = 1024 frames.
    run->Process(static_cast<int16_t*>(buffer), length / (2 * run->channels()));
}
void ladspaHookFloat(OA_DSP, OA_CHANNEL, void* buffer, uint32_t length, void* user) {
    auto* run = static_cast<LadspaRun*>(user);
    run->Process(static_cast<float*>(buffer), length / (4 * run->channels()));
}
} // namespace

OA_DSP AttachLadspaRun(OA_CHANNEL stream, LadspaRun& run, int priority) {
    if (!run.ok())
        return 0;
    // The run itself is the hook's user pointer, and the hook is chosen by the stream's sample
    // format.
    return OA_ChannelSetDSP(stream, IsFloatStream(stream) ? ladspaHookFloat : ladspaHook16, &run,
                            priority);
}

} // namespace orvel::sound
