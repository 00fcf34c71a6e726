#pragma once
// The library's process-wide state: handle tables, configuration, the output device with its
// mixer, the update thread and the sync thread.
#include "Channel.h"

#include <condition_variable>
#include <semaphore>
#include <thread>
#include <unordered_map>

namespace orvel::audio {

// ---- events to the sync thread: a bounded lock-free queue (many producers, one consumer) ----
struct Event {
    uint32_t type;
    uint32_t channel;
    uint32_t data;
};

class EventQueue {
public:
    EventQueue();
    bool push(const Event& e); // never blocks or allocates
    bool pop(Event& e);

private:
    struct Cell {
        std::atomic<uint64_t> seq;
        Event event;
    };
    static constexpr size_t kSize = 4096;
    std::unique_ptr<Cell[]> cells_;
    std::atomic<uint64_t> head_{0}, tail_{0};
};

class SyncThread {
public:
    void start();
    void post(const Event& e); // any thread, lock-free
    // Waits until every event posted before the call has been handled (not from the sync thread).
    void drain(std::chrono::milliseconds timeout);
    static bool onSyncThread();

private:
    void run();
    EventQueue queue_;
    std::counting_semaphore<1 << 20> ready_{0};
    std::atomic<uint64_t> posted_{0}, handled_{0};
    std::once_flag started_;
};

// ---- the mixer ---------------------------------------------------------------------------
class Mixer {
public:
    explicit Mixer(uint32_t rate);
    ~Mixer();
    // Mixing thread: `frames` stereo float frames into `out` (NULL: mix, discard).
    void mix(float* out, uint32_t frames);
    // Control side.
    void add(Channel* ch);
    void remove(
        Channel* ch); // after return the mixer no longer touches `ch` (unless on the mixer thread)
    void waitCycle(); // waits until a mixing cycle running now has ended
    uint32_t rate() const { return rate_; }
    std::atomic<uint32_t> latencyFrames{0};
    static bool onMixerThread();
    static void markMixerThread(bool on);

private:
    void mixChannel(Channel& ch, float* out, uint32_t frames);
    struct List {
        std::vector<Channel*> items;
    };
    uint32_t rate_;
    std::mutex listMutex_; // control side only
    std::atomic<List*> list_{nullptr};
    std::atomic<uint64_t> epoch_{0};
    // Scratch, allocated once.
    std::vector<uint8_t> raw_;
    std::vector<float> in_, out_;
    std::vector<int16_t> dspScratch_;
    std::vector<float> dry_;
};

// ---- outputs -------------------------------------------------------------------------------
class Output {
public:
    virtual ~Output() = default;
    virtual bool manual() const { return false; }
    virtual uint32_t latencyMs() const = 0;
};

std::unique_ptr<Output> openNoSound(Mixer& mixer, bool manual);
std::unique_ptr<Output> openSdl(Mixer& mixer, int device, int& error); // device -1 default, n >= 0
bool sdlDeviceName(int index, std::string& name, bool& isDefault);     // output devices
int sdlDeviceCount();

// ---- the update thread -----------------------------------------------------------------------
class Feeder {
public:
    void start();
    void stop();
    void wake() { wake_.release(); }
    // Tops up every playing channel once (the thread's work; also run by manual rendering).
    void runOnce();
    static bool onFeederThread();
    // Fills one channel's ring (library-decoded or user source) as far as it has room.
    static void fill(Channel& ch, size_t maxFrames);

private:
    void run();
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::counting_semaphore<1 << 20> wake_{0};
};

// ---- add-ons ---------------------------------------------------------------------------------
struct Plugin {
    uint32_t handle;
    void* module;
    const OA_ADDON* addon;
    std::string path;
};

// ---- configuration ---------------------------------------------------------------------------
struct Config {
    std::atomic<uint32_t> bufferMs{500};
    std::atomic<uint32_t> updateMs{100};
    std::atomic<uint32_t> netTimeoutMs{5000};
    std::atomic<uint32_t> netBufferMs{5000};
    std::atomic<uint32_t> netPrebuf{75};
    // Certificate authorities https streams trust instead of the system's (empty: the system's).
    // Starts as $ORVEL_AUDIO_CA_FILE.
    std::string caFile() const;
    void setCaFile(const std::string& path);
    const char* caFileText(); // NULL when empty; the text lives as long as the library

private:
    mutable std::mutex caMutex_;
    std::string caFile_ = initialCaFile();
    static std::string initialCaFile();
};

class Core {
public:
    static Core& get();

    Config config;
    SyncThread syncs;

    // Channels.
    std::shared_ptr<Channel> find(uint32_t handle);
    std::shared_ptr<Channel> findOrFail(uint32_t handle); // sets OA_ERROR_HANDLE
    uint32_t newHandle() { return nextHandle_.fetch_add(1); }
    uint32_t newSubHandle() { return nextSub_.fetch_add(1); }
    // Publishes a created channel (and gives it to the mixer when it plays on the device).
    uint32_t publish(std::shared_ptr<Channel> ch);
    bool freeChannel(uint32_t handle);
    std::vector<std::shared_ptr<Channel>> snapshot();
    size_t channelCount();

    // Effects by handle.
    void addFx(uint32_t handle, uint32_t channel, std::shared_ptr<ChainEntry> entry);
    std::shared_ptr<ChainEntry> findFx(uint32_t handle, uint32_t* channel = nullptr);
    void dropFx(uint32_t handle);

    // Device.
    std::mutex deviceMutex;
    std::unique_ptr<Mixer> mixer;
    std::unique_ptr<Output> output;
    Feeder feeder;
    int device = -2; // -2: none
    uint32_t initFlags = 0;
    bool deviceReady() const { return mixer != nullptr; }
    std::atomic<Mixer*> activeMixer{nullptr};
    std::atomic<bool> realTimeOutput{false}; // an output that mixes by itself (not manual)

    // Add-ons.
    std::mutex pluginMutex;
    std::vector<Plugin> plugins;
    std::atomic<uint32_t> nextPlugin{1};

    // Sets a new chain on a channel and frees the old one once unused.
    void replaceChain(Channel& ch, std::unique_ptr<Chain> next);
    // Waits until no processing thread uses the channel's previous chain.
    void waitChainIdle(Channel& ch);
    void dispatch(const Event& e); // on the sync thread

private:
    Core() = default;
    std::mutex tableMutex_;
    std::unordered_map<uint32_t, std::shared_ptr<Channel>> channels_;
    std::unordered_map<uint32_t, std::pair<uint32_t, std::shared_ptr<ChainEntry>>> fx_;
    std::atomic<uint32_t> nextHandle_{0x10000};
    std::atomic<uint32_t> nextSub_{0x100000};
};

// The add-on whose streamCreate runs on this thread (0 none): its channels are tagged with it.
uint32_t& creatingPlugin();

// Decode channels: the thread pulling a channel, so a hook removing itself does not wait for
// itself.
Channel*& currentPuller();

// Shared by the API: starts/stops a channel, moves it.
bool channelPlay(Channel& ch, bool restart);
bool channelSeek(Channel& ch, int64_t frame);
bool channelFlush(Channel& ch);
uint32_t pullDecode(Channel& ch, void* out, uint32_t bytes, bool asFloat);
uint32_t channelData(Channel& ch, void* buffer, uint32_t length);
// which: 0 every matching sync, 1 mix-time ones only, 2 all but mix-time ones.
void fireSyncsNow(Channel& ch, uint32_t type, uint32_t data, int which);

} // namespace orvel::audio
