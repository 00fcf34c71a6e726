#pragma once
// A private https radio on 127.0.0.1 for tests of TLS streams: a small python3 server that
// answers every GET with an MP3 file sent in a loop, with ICY headers and, for listeners that
// send "Icy-MetaData: 1", metadata blocks carrying a StreamTitle. Its certificate is signed by a
// certificate authority made for the test (openssl), so nothing trusts it until told to.
//
//   orvel::testing::TlsRadio radio;
//   if (!radio.start(mp3Path, "Artist - Song")) FAIL() << radio.log();
//   open radio.url() ...                  // "https://127.0.0.1:PORT/stream"
//   trust radio.caFile() ...              // PEM file of the test's certificate authority
//
// The server certificate names only the address 127.0.0.1 (not "localhost").
#include "orvel/testing/Process.h"
#include "orvel/testing/TempDir.h"

#include <chrono>
#include <memory>
#include <string>

namespace orvel::testing {

class TlsRadio {
public:
    TlsRadio() = default;
    ~TlsRadio();
    TlsRadio(const TlsRadio&) = delete;
    TlsRadio& operator=(const TlsRadio&) = delete;

    // Makes the certificates and starts the server; true once it listens (bounded by
    // `timeout`). False when openssl or python3 are missing or fail; log() tells why.
    bool start(const std::string& mp3Path, const std::string& title,
               std::chrono::milliseconds timeout = std::chrono::seconds(20));

    int port() const { return port_; }
    std::string url(const std::string& host = "127.0.0.1") const; // of the stream
    std::string caFile() const;                                   // the test authority (PEM)
    std::string log() const; // certificate making and server output, for failure messages

    static constexpr const char* kName = "Orvel TLS Radio"; // icy-name
    static constexpr int kMetaint = 8192;                   // icy-metaint

private:
    bool makeCertificates();
    TempDir dir_;
    int port_ = 0;
    std::string setupLog_;
    std::unique_ptr<BackgroundProcess> server_;
};

} // namespace orvel::testing
