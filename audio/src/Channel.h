#pragma once
// A channel: a source, its decoded-ahead ring, the DSP/effect chain, attributes with slides,
// syncs, and the state the mixer keeps for it.
//
// Who touches what:
// - control threads (API callers) change state, attributes (through request boxes), syncs and
//   the chain (a new immutable Chain is published; the old one is freed once no processing
//   thread can still be using it);
// - the update thread (or the URL stream's decoder thread, or OA_StreamPutData) writes the
//   ring, holding `sourceMutex` for library-decoded sources;
// - the processing thread (the mixer for playing channels, the caller of OA_ChannelGetData for
//   decode channels) reads the ring or source, runs the chain, resamples and applies the
//   attributes. The mixer never blocks: it takes `busy` with a try and skips the channel for one
//   block when a control thread holds it (only during a seek).
#include "Common.h"
#include "Effects.h"
#include "Source.h"

#include <mutex>
#include <string>
#include <vector>

namespace orvel::audio {

class NetStream;

// Changes of the chain are heard as short crossfades, never as a jump: an entry added while
// the channel plays is faded in from the dry sound over kChangeFadeMs, a removed one faded out.
// A removed hook is called during its fade only while its remove call is still waiting for it;
// where the call cannot wait, the hook is not called again and the difference it made to the
// last frame fades away instead, so the sound stays continuous.

struct ChainEntry {
    uint32_t handle = 0;
    int priority = 0;
    uint64_t order = 0;
    OA_DSPPROC proc = nullptr; // DSP hook, or
    void* user = nullptr;
    std::shared_ptr<Effect> effect; // an effect

    // Set by control threads.
    std::atomic<bool> removed{false}; // fade out, then never run again
    std::atomic<bool> noCall{false};  // hooks: must not be called any more
    // Set by the processing thread.
    std::atomic<bool> applied{false};  // has run on the channel's sound
    std::atomic<bool> finished{false}; // removed and faded out: never runs again
    // Processing thread only.
    bool seen = false;
    float level = 0;             // 0: dry .. 1: fully applied
    float delta[kMaxChannels]{}; // hooks: what the hook changed in the last frame
    uint32_t rampLeft = 0;       // hooks that may not be called: frames of `delta` fading out
    bool ramping = false;
};

// Immutable once published. Holds the live entries and the removed ones still fading out, in
// priority order.
struct Chain {
    std::vector<std::shared_ptr<ChainEntry>> entries;
};

// Scratch memory of the processing thread for one block.
struct ChainScratch {
    void* hook; // the block in the channel's own format, for hooks
    float* dry; // the block before an entry that is fading
};

struct SyncEntry {
    OA_SYNC handle;
    uint32_t type;
    uint64_t param;
    OA_SYNCPROC proc;
    void* user;
    bool once;
    bool mixtime;
};

// Requests for one attribute from control threads to the processing thread.
struct AttrRequest {
    float target;
    uint32_t ms;
    uint32_t serial;
    uint32_t flags; // 1: slide (else set at once)
    // Slides: the value to slide from, the attribute's value as the caller saw it (so a slide
    // right after a set starts from the set value even when the processing thread never saw the
    // set, which the newer request replaced in the box).
    float from;
};

struct UserStream {
    OA_STREAMPROC proc = nullptr;
    void* user = nullptr;
    OA_ADDON_FUNCTIONS funcs{};
    bool hasFuncs = false;
    void* inst = nullptr;
    uint32_t plugin = 0;
};

enum ChannelState : int { kStopped = 0, kPlaying = 1, kPaused = 3 };

// Processing-side events; delivered to syncs by the sync thread (or at once for decode channels).
enum EventType : uint32_t {
    kEventEnd = OA_SYNC_END,
    kEventMeta = OA_SYNC_META,
    kEventSlide = OA_SYNC_SLIDE,
    kEventAttrib = OA_SYNC_ATTRIB,
    kEventFree = 0x1000,    // free the channel (a free asked for where it cannot be done at once)
    kEventStopped = 0x1001, // stopped by a slide to the stop marker, or by its end (auto-free)
};

struct Resampler {
    float window[4][kMaxChannels]{};
    double phase = 0;
    // Input frames needed for `frames` outputs with the rate ramping from r0 to r1.
    size_t inputNeeded(size_t frames, double r0, double r1) const;
    // Produces `frames` outputs from exactly inputNeeded() inputs (missing inputs read as 0).
    void run(const float* in, size_t inCount, float* out, size_t frames, double r0, double r1,
             uint32_t chans);
    void reset() { *this = Resampler{}; }
};

class Channel {
public:
    Channel(uint32_t handle, const Format& fmt, uint32_t flags);
    ~Channel();

    const uint32_t handle;
    const Format format;
    std::atomic<uint32_t> flags;
    const bool decode;
    std::string filename;
    uint32_t ctype = OA_CTYPE_STREAM;

    // Source: a library-decoded source, a user stream, or data pushed/downloaded into the ring.
    std::unique_ptr<Source> source;
    UserStream user;
    bool isUser = false;
    bool ringFed = false; // push streams and URL streams: outside producers fill the ring
    bool isPush = false;
    std::shared_ptr<NetStream> net;
    std::mutex sourceMutex; // guards `source`, and ring writes by the update thread / seeks
    std::mutex pushMutex;   // between OA_StreamPutData callers
    std::atomic<uint32_t> seekSerial{0}; // user streams: data from before a seek is dropped
    FrameRing ring;

    std::atomic<int> state{kStopped};
    std::atomic<bool> stalled{false};
    std::atomic<bool> ended{false}; // played (or decoded) to the end
    std::atomic<bool> dead{false};  // being freed
    std::atomic<int> feeding{0};    // the update thread works on it
    std::atomic<int> pulling{0};    // a decode pull is running
    std::atomic<bool> busy{false};  // ring-read token (mixer try-acquires)
    std::atomic<bool> resetProcessing{false};

    // Positions in source frames.
    std::atomic<int64_t> procPos{0};  // next frame the processing thread will take
    std::atomic<int64_t> heardPos{0}; // what is being heard now
    std::atomic<int64_t> posFloor{0}; // position of the last seek / start

    // Chain (RCU) and control-side lists.
    std::atomic<Chain*> chain{nullptr};
    std::mutex ctrlMutex; // syncs, entries, links, retired chains; never taken by the mixer
    std::vector<std::shared_ptr<ChainEntry>> entries;
    std::vector<std::shared_ptr<ChainEntry>> fading; // removed, maybe still fading out
    std::vector<SyncEntry> syncs;
    std::vector<uint32_t> links;
    std::vector<std::unique_ptr<Chain>> retired;

    // Attributes: requests in, published values out.
    ParamBox<AttrRequest> attrBox[3];
    std::atomic<uint32_t> attrSerial{0};
    std::atomic<float> published[3]; // freq, vol, pan
    std::atomic<bool> sliding[3];

    // History of processed frames (float, channel rate) for the data "being heard now".
    std::unique_ptr<std::atomic<float>[]> history;
    size_t historyFrames = 0;
    std::atomic<uint64_t> historyWrite{0};

    // ---- processing-thread state (mixer or decode puller) ----
    struct AttrState {
        float cur = 0, start = 0, target = 0;
        int64_t total = 0, done = 0;
        bool slide = false, stopAtEnd = false;
        uint64_t seen = 0;
    } attr[3];
    Resampler resampler;
    bool resampling = false; // decode channels: resampler engaged
    float lastGain[2] = {1, 1};
    bool gainsPrimed = false;
    bool draining = false;
    int64_t drainLeft = 0;
    bool chainPrimed = false; // the chain has processed sound (changes from now on fade)

    // Attribute helpers (processing thread). Advances slides by `frames` at `rate` frames/s and
    // returns the values at the start and end of the block. Events are handed to `post`.
    template <class Post>
    void advanceAttributes(int64_t frames, uint32_t rate, float start[3], float end[3],
                           Post&& post);

    int64_t lengthFrames();
    void appendHistory(const float* frames, size_t n);
    // Copies the `n` frames ending at `endIndex` (history index) as floats; zeros where missing.
    void readHistory(uint64_t endIndex, float* out, size_t n) const;
    Chain* currentChain() const { return chain.load(std::memory_order_acquire); }
};

// Runs the chain on a float block (processing thread), fading entries in and out.
void runChain(Channel& ch, Chain* chain, float* samples, size_t frames,
              const ChainScratch& scratch);

int attrIndex(uint32_t attrib); // 0 freq, 1 vol, 2 pan, -1 other

template <class Post>
void Channel::advanceAttributes(int64_t frames, uint32_t rate, float start[3], float end[3],
                                Post&& post) {
    for (int a = 0; a < 3; ++a) {
        AttrState& s = attr[a];
        AttrRequest req;
        if (attrBox[a].fetch(req, s.seen)) {
            if (req.flags & 1) {
                s.cur = req.from;
                s.start = req.from;
                s.stopAtEnd = a == 1 && req.target < 0;
                s.target = s.stopAtEnd ? 0.0f : req.target;
                s.total = std::max<int64_t>(1, msToFrames(req.ms, rate));
                s.done = 0;
                s.slide = true;
            } else {
                s.cur = req.target;
                s.slide = false;
                s.stopAtEnd = false;
            }
        }
        start[a] = s.cur;
        if (s.slide) {
            s.done = std::min(s.total, s.done + frames);
            s.cur =
                s.start + (s.target - s.start) * static_cast<float>(static_cast<double>(s.done) /
                                                                    static_cast<double>(s.total));
            if (s.done >= s.total) {
                s.cur = s.target;
                s.slide = false;
                sliding[a].store(false, std::memory_order_relaxed);
                post(kEventSlide, static_cast<uint32_t>(a + 1));
                if (s.stopAtEnd) {
                    s.stopAtEnd = false;
                    state.store(kStopped);
                    post(kEventStopped, 0);
                }
            }
            published[a].store(s.cur, std::memory_order_relaxed);
        }
        end[a] = s.cur;
    }
}

} // namespace orvel::audio
