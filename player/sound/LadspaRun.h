#pragma once
// One LADSPA plug-in running on one stream: an instance per channel (mono plug-ins) or per pair
// of channels (stereo plug-ins; an odd last channel feeds both inputs and takes the left
// output), its control values shared with the options dialog.
#include "sound/LadspaLibrary.h"

#include "orvel/audio.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

namespace orvel::sound {

// The values of a plug-in's input control ports, in the order of LadspaPlugin::controls. The
// user-interface thread writes them; every stream running the plug-in picks them up at the start
// of its next block.
class LadspaControlValues {
public:
    LadspaControlValues(const LadspaPlugin& plugin, unsigned long rate);
    std::size_t size() const { return values_.size(); }
    float get(std::size_t i) const { return values_[i].load(std::memory_order_relaxed); }
    void set(std::size_t i, float v) { values_[i].store(v, std::memory_order_relaxed); }

private:
    std::vector<std::atomic<float>> values_;
};

class LadspaRun {
public:
    // Instantiates and activates (user-interface thread). ok() tells whether it worked.
    LadspaRun(const LadspaPlugin& plugin, uint32_t rate, uint32_t chans,
              std::shared_ptr<const LadspaControlValues> values);
    ~LadspaRun(); // deactivates and cleans up (user-interface thread, after the hook is gone)
    LadspaRun(const LadspaRun&) = delete;
    LadspaRun& operator=(const LadspaRun&) = delete;

    bool ok() const { return ok_; }
    uint32_t channels() const { return chans_; }
    // Processing thread: edits interleaved samples in place. Never allocates.
    void Process(int16_t* samples, std::size_t frames);
    void Process(float* samples, std::size_t frames);

private:
    static constexpr std::size_t kChunk = 1024; // frames per run() call
    struct Instance {
        LADSPA_Handle handle = nullptr;
        uint32_t first = 0; // first channel
        bool pair = false;  // a second channel follows
        bool active = false;
        std::vector<float> in[2], out[2];
        std::vector<LADSPA_Data> controls, outputs;
    };
    void pickUpControls();
    template <class T> void run(T* samples, std::size_t frames);

    const LADSPA_Descriptor* d_;
    std::vector<unsigned long> controlPorts_;
    uint32_t chans_;
    std::shared_ptr<const LadspaControlValues> values_;
    std::vector<Instance> instances_;
    bool ok_ = false;
};

// Puts `run` on `stream` as a sample hook at `priority`, for 16-bit or float streams alike. The
// run must outlive the hook (remove the hook, or free the stream, first). 0 on failure.
OA_DSP AttachLadspaRun(OA_CHANNEL stream, LadspaRun& run, int priority = 0);

} // namespace orvel::sound
