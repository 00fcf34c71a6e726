// Output devices: "No sound" (a clock thread that mixes in real time and throws the result away,
// or nothing at all in manual mode) and SDL2 audio devices, whose callback runs the mixer.
#include "Core.h"

#include <SDL.h>

#include <time.h>

namespace orvel::audio {
namespace {

class NoSound : public Output {
public:
    // When not manual, a background thread drives the mixer at real-time pace; in manual mode no
    // thread is started, so the mixer advances only when something else calls it.
    NoSound(Mixer& mixer, bool manual) : mixer_(mixer), manual_(manual) {
        if (!manual_)
            thread_ = std::thread([this] { run(); });
    }
    // The flag is set before the join; the loop checks it once per 40 ms tick, so destruction can
    // wait up to one tick.
    ~NoSound() override {
        stop_.store(true);
        if (thread_.joinable())
            thread_.join();
    }
    bool manual() const override { return manual_; }
    uint32_t latencyMs() const override { return 0; }

private:
    void run() {
        Mixer::markMixerThread(true);
        constexpr auto kTick = std::chrono::milliseconds(40); // timing resolution of syncs
        const auto start = std::chrono::steady_clock::now();
        uint64_t mixed = 0;
        auto next = start;
        while (!stop_.load()) {
            next += kTick;
            std::this_thread::sleep_until(next);
            const auto now = std::chrono::steady_clock::now();
            if (now - next > std::chrono::milliseconds(500))
                next = now; // the machine was suspended: do not catch up in a burst
            const double elapsed = std::chrono::duration<double>(now - start).count();
            // Frames that wall-clock time says should be mixed by now; at 44100 Hz, 1.5 s after
            // start gives 66150.
            const uint64_t due = static_cast<uint64_t>(elapsed * mixer_.rate());
            if (due > mixed) {
                // Each tick mixes at most half a second; a 3 s backlog at 48000 Hz (144000 frames)
                // is worked off as 24000 frames per tick over six ticks.
                const uint64_t n = std::min<uint64_t>(due - mixed, mixer_.rate() / 2);
                mixer_.mix(nullptr, static_cast<uint32_t>(n));
                mixed = n == due - mixed ? due : mixed + n;
            }
        }
    }
    Mixer& mixer_;
    bool manual_;
    std::atomic<bool> stop_{false};
    std::thread thread_;
};

// A function-local static, built on first call, so every caller shares one mutex without a global
// constructor.
std::mutex& sdlMutex() {
    static std::mutex m;
    return m;
}

// The SDL audio subsystem is started on first use and kept.
bool sdlAudioUp() {
    std::lock_guard<std::mutex> lock(sdlMutex());
    if (SDL_WasInit(SDL_INIT_AUDIO))
        return true;
    SDL_SetHint(SDL_HINT_AUDIO_DEVICE_APP_NAME, "Orvel");
    return SDL_InitSubSystem(SDL_INIT_AUDIO) == 0;
}

class SdlOutput : public Output {
public:
    SdlOutput(Mixer& mixer) : mixer_(mixer) {}
    // Pausing first stops further callbacks before the device they write into is closed.
    ~SdlOutput() override {
        if (device_ > 0) {
            SDL_PauseAudioDevice(device_, 1);
            SDL_CloseAudioDevice(device_);
        }
    }
    bool open(const char* name) {
        SDL_AudioSpec want{};
        want.freq = static_cast<int>(mixer_.rate());
        want.format = AUDIO_F32SYS;
        want.channels = 2;
        want.samples = 2048; // about 46 ms: steady on a busy machine
        want.callback = &SdlOutput::callback;
        want.userdata = this;
        SDL_AudioSpec have{};
        device_ = SDL_OpenAudioDevice(name, 0, &want, &have, 0);
        if (device_ == 0)
            return false;
        // Latency is counted as two device buffers: 2048 samples gives 4096 frames, about 93 ms at
        // 44100 Hz.
        latencyFrames_ = static_cast<uint32_t>(have.samples) * 2;
        mixer_.latencyFrames.store(latencyFrames_);
        // Playback is unpaused only after the latency is published, so the first callback already
        // sees it.
        SDL_PauseAudioDevice(device_, 0);
        return true;
    }
    uint32_t latencyMs() const override { return latencyFrames_ * 1000 / mixer_.rate(); }

private:
    // Runs on SDL's audio thread and mixes straight into SDL's buffer; len is in bytes of stereo
    // float, so 16384 bytes is 2048 frames.
    static void SDLCALL callback(void* user, Uint8* stream, int len) {
        auto* self = static_cast<SdlOutput*>(user);
        Mixer::markMixerThread(true);
        self->mixer_.mix(reinterpret_cast<float*>(stream),
                         static_cast<uint32_t>(len) / (2 * sizeof(float)));
    }
    Mixer& mixer_;
    SDL_AudioDeviceID device_ = 0;
    uint32_t latencyFrames_ = 0;
};

} // namespace

std::unique_ptr<Output> openNoSound(Mixer& mixer, bool manual) {
    return std::make_unique<NoSound>(mixer, manual);
}

int sdlDeviceCount() {
    if (!sdlAudioUp())
        return 0;
    const int n = SDL_GetNumAudioDevices(0);
    // SDL reports failure as a negative count, which is mapped to no devices.
    return n < 0 ? 0 : n;
}

bool sdlDeviceName(int index, std::string& name, bool& isDefault) {
    if (!sdlAudioUp() || index < 0 || index >= SDL_GetNumAudioDevices(0))
        return false;
    const char* n = SDL_GetAudioDeviceName(index, 0);
    name = n ? n : "";
    isDefault = false;
    char* def = nullptr;
    SDL_AudioSpec spec{};
    // The default device is matched by name; SDL allocates that name, so it is freed here, and
    // isDefault stays false if the query fails.
    if (SDL_GetDefaultAudioInfo(&def, &spec, 0) == 0 && def) {
        isDefault = name == def;
        SDL_free(def);
    }
    return true;
}

std::unique_ptr<Output> openSdl(Mixer& mixer, int device, int& error) {
    if (!sdlAudioUp()) {
        error = OA_ERROR_DRIVER;
        return nullptr;
    }
    std::string name;
    // A negative device means SDL's default device, opened with a null name; a bad index fails
    // with OA_ERROR_DEVICE before anything is opened.
    if (device >= 0) {
        bool isDefault = false;
        if (!sdlDeviceName(device, name, isDefault)) {
            error = OA_ERROR_DEVICE;
            return nullptr;
        }
    }
    auto out = std::make_unique<SdlOutput>(mixer);
    if (!out->open(device >= 0 ? name.c_str() : nullptr)) {
        error = OA_ERROR_DRIVER;
        return nullptr;
    }
    error = OA_OK;
    return out;
}

} // namespace orvel::audio
