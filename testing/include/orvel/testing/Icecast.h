#pragma once
// A private icecast2 server on 127.0.0.1 with a live MP3 mount fed by an ffmpeg source client,
// for tests of internet radio. Everything lives in a temporary folder and stops with the object.
//
//   orvel::testing::IcecastServer radio;            // defaults: mount /stream, a 440 Hz tone
//   if (!radio.start()) GTEST_SKIP() << radio.log();
//   open radio.url() ...                            // "http://127.0.0.1:PORT/stream"
//   radio.setTitle("Artist - Song");                // the StreamTitle listeners see next
//
// Listeners that send "Icy-MetaData: 1" get icy-name, icy-br and icy-metaint headers and the
// title in the stream's metadata blocks.
#include "orvel/testing/Process.h"
#include "orvel/testing/TempDir.h"

#include <chrono>
#include <memory>
#include <string>

namespace orvel::testing {

class IcecastServer {
public:
    struct Options {
        std::string mount = "/stream";
        std::string name = "Orvel Test Radio"; // icy-name
        int bitrateKbps = 128;                 // icy-br and the encoder's bit rate
        double toneHz = 440; // what the source plays (a sine at half of full scale)
        int metaint = 16000; // bytes of audio between metadata blocks
    };
    IcecastServer();
    explicit IcecastServer(Options options);
    ~IcecastServer();
    IcecastServer(const IcecastServer&) = delete;
    IcecastServer& operator=(const IcecastServer&) = delete;

    // Starts the server and the source; true once the mount is live (bounded by `timeout`).
    // False when icecast2 or ffmpeg are missing or do not come up; log() tells why.
    bool start(std::chrono::milliseconds timeout = std::chrono::seconds(20));
    // Changes the StreamTitle through the admin interface ("/admin/metadata ... mode=updinfo").
    bool setTitle(const std::string& title);
    // Stops only the source client (listeners then see the stream end).
    void stopSource();

    int port() const { return port_; }
    std::string url() const;       // of the mount
    std::string serverUrl() const; // "http://127.0.0.1:PORT"
    std::string log() const;       // the server's and the source's output, for failure messages

private:
    bool mountLive();
    void startSource();
    Options options_;
    TempDir dir_;
    int port_ = 0;
    std::string adminPassword_ = "orvel-admin";
    std::string sourcePassword_ = "orvel-source";
    std::unique_ptr<BackgroundProcess> server_;
    std::unique_ptr<BackgroundProcess> source_;
};

// Percent-encodes text for a URL query value.
std::string urlEncode(const std::string& text);

} // namespace orvel::testing
