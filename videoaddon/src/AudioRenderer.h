#pragma once
// CBVRFilter: the end of the sound path. Decodes the sound stream on a thread of its own, brings
// it to interleaved 16-bit (or float, for sources of more than 16 bits) at the source's rate,
// optionally through SoundTouch for tempo changes that keep the pitch, and writes it into a
// decoding push stream of the audio library. The output channel, a user stream of the audio
// library made with this add-on's function block, pulls from the push stream; its handle is the
// public handle of the whole video stream.
//
// The output channel is the master clock: its position (what is being heard) is mapped to stream
// time through anchors set at the start, at every seek or disc jump and at every tempo change.
// The picture is presented by that time.
//
// A source without sound gets the same output channel, fed with silence, so the picture still
// has a clock; it ends when the picture ends.
//
// Threads: the decoding thread (this class's own), the audio library's update thread (or the
// puller of a decoding channel) calling streamProc, any thread calling the position entries,
// and the application's thread for seeks, options and teardown.
#include "orvel/audio.h"
#include "Queues.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswresample/swresample.h>
}

#include <atomic>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace soundtouch {
class SoundTouch;
}

namespace orvel::vexom {

class MediaSource;

class AudioRenderer {
public:
    AudioRenderer();
    ~AudioRenderer();
    AudioRenderer(const AudioRenderer&) = delete;
    AudioRenderer& operator=(const AudioRenderer&) = delete;

    // Opens the decoder of `stream` (nullptr: a silent 44100 Hz stereo clock) and decides the
    // output format. flags: the audio library's stream flags of the caller.
    bool open(const MediaSource* source, AVStream* stream, uint32_t flags);
    // Makes the push stream and the output channel (with `funcs` / `inst` answering for it).
    // Called by the graph once everything else is built.
    bool createChannels(const OA_ADDON_FUNCTIONS* funcs, void* inst);
    OA_CHANNEL output() const { return output_; }
    bool hasSound() const { return stream_ != nullptr; }
    uint32_t rate() const { return rate_; }
    uint32_t channels() const { return chans_; }
    bool isFloat() const { return float_; }
    uint32_t frameBytes() const { return chans_ * (float_ ? 4u : 2u); }
    AVCodecContext* decoder() const { return ctx_; }
    SwrContext* resampler() const { return swr_; }

    // Starts the decoding thread (a no-op without sound).
    void start(PacketQueue* in);
    // Stops the thread and frees the push stream. The output channel belongs to the audio
    // library: the caller frees it (or is being called from its free entry).
    void stop();

    // Set once the picture's end is known for a serial.
    void setPictureEnd(int serial, double seconds);
    // The picture is decoded up to this time (for a serial): silence after the sound's end is
    // handed out only that far, so a channel read faster than real time does not run ahead.
    void notePictureDecoded(int serial, double until);
    void setHasPicture(bool on) { hasPicture_.store(on); }
    // The output channel's position (library byte count) as stream seconds.
    double timeAtBytes(int64_t libraryBytes);
    // The stream time being heard now; NaN when the channel is gone.
    double now();
    // The library seeks the output channel to `libraryBytes`: everything queued is dropped and
    // the channel's next data is the source's from the landing time on.
    void beginSeek(int serial, double seconds, int64_t libraryBytes);
    // The source found where the seek (or jump) landed.
    void setLanding(int serial, double seconds);
    // A disc jump: like a seek, but this side flushes the output channel itself.
    void jump(int serial, double seconds);
    // Waits (bounded) until the landing of `serial` is known; its time or NaN.
    double waitLanding(int serial, std::chrono::milliseconds timeout);

    // Tempo path (options 1, 1007, 1015) and the frequency attribute's sync.
    bool setRateHz(uint32_t hz);
    void setTempoEnabled(bool on);
    void setPitch(int semitones);
    double playbackRate() const { return rateFactor_.load(); }
    void setMaster(OA_CHANNEL master) { master_.store(master); }

    // The output channel's stream procedure (see OA_STREAMPROC).
    uint32_t streamProc(void* buffer, uint32_t length);
    // Called after each pull, and when the clock jumps (for the presenting thread).
    void setClockListener(std::function<void()> listener) { clockListener_ = std::move(listener); }
    // Called before the first pull, so the pipeline starts only when it is used.
    void setFirstUse(std::function<void()> firstUse) { firstUse_ = std::move(firstUse); }

private:
    struct Anchor {
        int64_t frame; // output channel frame (library count)
        double time;   // stream time of that frame
        double speed;  // stream seconds per output second from here on
    };
    static void rateSync(OA_SYNC handle, OA_CHANNEL channel, uint32_t data, void* user);
    void run();
    void resetConversion();
    bool convert(AVFrame* frame, int serial);
    bool put(const uint8_t* data, size_t frames, int serial);
    bool waitForRoom(int serial);
    bool tempoActive() const;
    void runTempo(const uint8_t* data, size_t frames, int serial, bool flush);
    void silence(uint8_t* p, size_t bytes) const;
    double timeAtFrame(int64_t frame);

    const MediaSource* source_ = nullptr;
    AVStream* stream_ = nullptr;
    AVCodecContext* ctx_ = nullptr;
    SwrContext* swr_ = nullptr;
    uint32_t flags_ = 0;
    uint32_t rate_ = 44100, chans_ = 2;
    bool float_ = false;
    bool decode_ = false; // the output channel is a decoding channel
    OA_CHANNEL push_ = 0, output_ = 0;

    std::thread thread_;
    PacketQueue* in_ = nullptr;
    std::atomic<bool> stop_{false};
    std::function<void()> clockListener_;
    std::function<void()> firstUse_;
    std::atomic<bool> used_{false};

    // Between the decoding thread and the procedure: room in the push stream, data in it.
    std::mutex m_;
    std::condition_variable cv_;
    std::atomic<int> serial_{0}; // current serial (seeks)
    int landingSerial_ = -1;     // guarded by m_
    double landing_ = 0;         // guarded by m_
    bool audioDone_ = false;     // guarded by m_: the sound of this serial is all in the push
    double pictureEnd_ = -1;     // guarded by m_: -1 unknown
    int pictureEndSerial_ = -1;
    double decodedUntil_ = -1; // guarded by m_
    int decodedSerial_ = -1;
    std::atomic<bool> hasPicture_{false};

    // Decoding thread only.
    std::vector<uint8_t> conv_;
    int inFormat_ = -1, inRate_ = 0; // what the resampler was built for
    AVChannelLayout inLayout_{};
    int threadSerial_ = -1;
    bool firstOfSerial_ = true;
    double sourceTime_ = 0; // stream time of the next frame put
    std::unique_ptr<soundtouch::SoundTouch> tempo_;
    double tempoSpeed_ = 1.0; // speed the tempo processor is set to
    std::vector<float> tempoIn_, tempoOut_;
    std::vector<uint8_t> tempoPcm_;

    // Writes into the push stream, against seeks.
    std::mutex putMutex_;
    int64_t pushed_ = 0; // frames put since the last seek

    // The procedure and the seek gate.
    std::mutex procMutex_;
    bool gateOpen_ = true;
    bool gateSeen_ = false;
    int64_t gateBytes_ = 0;
    int64_t produced_ = 0; // frames handed out since the last seek
    bool ended_ = false;

    // Clock.
    std::mutex clockMutex_;
    std::vector<Anchor> anchors_;

    // Rate.
    std::atomic<bool> tempoEnabled_{false};
    std::atomic<double> rateFactor_{1.0};
    std::atomic<double> wantedSpeed_{1.0}; // tempo path speed asked for
    std::atomic<int> pitch_{0};
    std::atomic<OA_CHANNEL> master_{0};
};

} // namespace orvel::vexom
