#pragma once
// A private PulseAudio server with one null sink, for tests of real sound output. Whatever plays
// into the sink can be recorded from its monitor.
//
//   orvel::testing::PulseServer pulse;
//   if (!pulse.start()) GTEST_SKIP() << pulse.log();
//   pulse.exportToThisProcess();          // in-process clients (SDL2) now play into the sink
//   auto rec = pulse.record();            // parec on the sink's monitor
//   ... play ...
//   std::vector<int16_t> pcm = rec->stop(); // interleaved 16-bit stereo at 44100 Hz
//
// For programs started by the test, pass clientEnvironment() to run()/BackgroundProcess.
#include "orvel/testing/Process.h"
#include "orvel/testing/TempDir.h"

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace orvel::testing {

class PulseServer {
public:
    explicit PulseServer(std::string sinkName = "orvel_test");
    ~PulseServer();
    PulseServer(const PulseServer&) = delete;
    PulseServer& operator=(const PulseServer&) = delete;

    // Starts the server (private runtime folder, no default script, never exits when idle) with
    // the null sink as its default sink. False when pulseaudio is missing or does not come up.
    bool start(std::chrono::milliseconds timeout = std::chrono::seconds(15));
    std::string address() const; // "unix:<socket>"
    const std::string& sink() const { return sink_; }
    std::string monitor() const { return sink_ + ".monitor"; }
    // PULSE_SERVER and a private runtime folder for client programs.
    std::map<std::string, std::string> clientEnvironment() const;
    // Sets the same variables in this process (and SDL_AUDIODRIVER=pulseaudio), before any
    // sound library is initialised.
    void exportToThisProcess() const;
    std::string log() const;

    class Recording {
    public:
        Recording(const PulseServer& server, const std::string& path, uint32_t rate,
                  uint32_t channels);
        // Stops parec and returns what it recorded (interleaved 16-bit samples).
        std::vector<int16_t> stop();
        bool started() const { return process_.started(); }

    private:
        std::string path_;
        BackgroundProcess process_;
    };
    // Starts recording the sink's monitor as 16-bit samples.
    std::unique_ptr<Recording> record(uint32_t rate = 44100, uint32_t channels = 2);

private:
    std::string sink_;
    TempDir dir_;
    std::unique_ptr<BackgroundProcess> server_;
    int recordings_ = 0;
};

} // namespace orvel::testing
