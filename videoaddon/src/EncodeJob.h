#pragma once
// Transcoding and capture: one or two inputs (a file, or capture devices read through FFmpeg's
// input devices) decoded, brought to what the encoders take by libavfilter, encoded and written
// into one output file. The file is written under a temporary name beside the target and renamed
// over it when it is finished, so a target name never holds half a file.
//
// Threads: the calling thread sets a job up and starts it; each input is read on a thread of its
// own; stop() joins them and finishes the file on the calling thread.
#include <atomic>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace orvel::vexom {

class EncodeJob {
public:
    ~EncodeJob();
    EncodeJob(const EncodeJob&) = delete;
    EncodeJob& operator=(const EncodeJob&) = delete;

    static std::unique_ptr<EncodeJob> transcode(const std::string& source,
                                                const std::string& target);
    // Device names as VEXOM_Record_GetDevices gives them ("x11grab::0.0", "pulse:default");
    // either may be empty, not both.
    static std::unique_ptr<EncodeJob> record(const std::string& videoDevice,
                                             const std::string& audioDevice,
                                             const std::string& target);

    // Before start(): the encoder by its index in the video (3002) or audio (3003) list.
    bool setEncoder(int which, int index);
    bool start();
    // Transcoding: percent done (100 when finished); recording: whole seconds recorded.
    int position() const;
    // Stops (if still running), finishes and closes the file; true when it was written fully up
    // to where it stopped.
    bool stop();
    bool live() const { return live_; }

private:
    struct Input;
    struct Output;
    EncodeJob();
    bool openInput(const std::string& format, const std::string& url, bool live);
    bool setUp();
    void run(Input& in);
    bool finish();

    std::vector<std::unique_ptr<Input>> inputs_;
    std::unique_ptr<Output> out_;
    std::string target_, temp_;
    bool live_ = false;
    int videoCodec_ = -1, audioCodec_ = -1; // indexes into the encoder lists, -1: the default
    std::vector<std::thread> threads_;
    std::atomic<bool> stop_{false};
    std::atomic<int> running_{0};
    std::atomic<double> done_{0}; // seconds of the output written
    double duration_ = 0;         // of a file source
    int64_t startUs_ = 0;         // wall clock when started (capture)
    bool started_ = false, finished_ = false, ok_ = false;
    std::mutex mux_; // the output's writes
};

// FFmpeg's encoders of one kind (video true / audio false), in FFmpeg's order.
const std::vector<std::string>& encoderNames(bool video);
// Capture devices of one kind (VEXOM_DEVICES_*), as "driver:device"; loads libavdevice.
std::vector<std::string> captureDevices(bool video);
// Each audio encoder with each sample format it takes.
std::vector<std::string> audioProfiles();

} // namespace orvel::vexom
