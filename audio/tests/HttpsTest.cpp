// https radio against a TLS server started here on 127.0.0.1, whose certificate comes from a
// certificate authority made for the test: refused until that authority is trusted.
#include "Fixtures.h"
#include "orvel/testing/TempDir.h"
#include "orvel/testing/TlsRadio.h"

#include <gtest/gtest.h>

#include <mutex>

using namespace orvel::audiotest;
using orvel::testing::TlsRadio;
using namespace std::chrono_literals;

namespace {

constexpr const char* kTitle = "Secure Artist - Secure Song";

class Https : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string wav = dir_.file("tone.wav");
        mp3_ = dir_.file("tone.mp3");
        writeWav(wav, 44100, 2, 44100 * 4, sine(440, 0.5, 44100));
        ASSERT_TRUE(encode(wav, mp3_, {"-b:a", "128k"}));
        ASSERT_TRUE(radio_.start(mp3_, kTitle)) << radio_.log();
        OA_SetConfig(OA_CONFIG_NET_TIMEOUT, 4000);
        OA_SetConfig(OA_CONFIG_NET_PREBUF, 0);
    }
    void TearDown() override {
        OA_SetConfigPtr(OA_CONFIG_NET_CAFILE, nullptr);
        OA_SetConfig(OA_CONFIG_NET_TIMEOUT, 5000);
    }
    // Opening `url` fails, with an error and in bounded time.
    void expectRefused(const std::string& url) {
        const auto start = std::chrono::steady_clock::now();
        const OA_CHANNEL h = OA_StreamCreateURL(url.c_str(), 0, OA_STREAM_DECODE, nullptr, nullptr);
        EXPECT_EQ(h, 0u) << url;
        EXPECT_EQ(OA_ErrorGetCode(), OA_ERROR_FILEOPEN) << url;
        EXPECT_LT(std::chrono::steady_clock::now() - start, 6s) << url;
        if (h)
            OA_StreamFree(h);
    }
    orvel::testing::TempDir dir_;
    std::string mp3_;
    TlsRadio radio_;
};

TEST_F(Https, AnUntrustedCertificateIsRefusedAndTheTrustedTestAuthorityPlaysWithTags) {
    // The system's authorities do not know the test's.
    EXPECT_EQ(OA_GetConfigPtr(OA_CONFIG_NET_CAFILE), nullptr);
    expectRefused(radio_.url());

    ASSERT_TRUE(OA_SetConfigPtr(OA_CONFIG_NET_CAFILE, radio_.caFile().c_str()));
    EXPECT_STREQ(static_cast<const char*>(OA_GetConfigPtr(OA_CONFIG_NET_CAFILE)),
                 radio_.caFile().c_str());
    // Trusted, but the certificate does not name "localhost".
    expectRefused(radio_.url("localhost"));

    DownloadLog status;
    const OA_CHANNEL h = OA_StreamCreateURL(
        radio_.url().c_str(), 0, OA_STREAM_DECODE | OA_STREAM_STATUS, logDownload, &status);
    ASSERT_NE(h, 0u) << OA_ErrorGetCode() << "\n" << radio_.log();
    {
        std::lock_guard<std::mutex> lock(status.m);
        ASSERT_FALSE(status.lines.empty());
        EXPECT_EQ(status.lines[0], "HTTP/1.0 200 OK");
    }
    const char* icy = OA_ChannelGetTags(h, OA_TAG_ICY);
    ASSERT_NE(icy, nullptr);
    std::string icyLines;
    for (const char* p = icy; *p; p += std::strlen(p) + 1)
        icyLines += std::string(p) + "\n";
    EXPECT_NE(icyLines.find("icy-name: Orvel TLS Radio"), std::string::npos) << icyLines;
    EXPECT_NE(icyLines.find("icy-metaint: " + std::to_string(TlsRadio::kMetaint)),
              std::string::npos)
        << icyLines;
    // The station's tone, decoded from what came over TLS.
    std::vector<int16_t> pcm(2 * 44100);
    ASSERT_EQ(OA_ChannelGetData(h, pcm.data(), static_cast<uint32_t>(pcm.size() * 2)),
              pcm.size() * 2);
    EXPECT_NEAR(amplitudeAt(pcm, 2, 0, 440, 44100, 4410, 1.0 / 32768), 0.5, 0.05);
    // The title (the server never changes it, so no metadata sync is looked for here: the first
    // one may come before a sync could be set).
    EXPECT_TRUE(orvel::testing::waitUntil(
        [&] {
            const char* m = OA_ChannelGetTags(h, OA_TAG_META);
            return m && std::string(m) == std::string("StreamTitle='") + kTitle + "';";
        },
        5s));
    EXPECT_TRUE(OA_StreamFree(h));

    // Setting the option checks the file; NULL goes back to the system's authorities.
    EXPECT_FALSE(OA_SetConfigPtr(OA_CONFIG_NET_CAFILE, dir_.file("missing.pem").c_str()));
    EXPECT_EQ(OA_ErrorGetCode(), OA_ERROR_FILEOPEN);
    EXPECT_FALSE(OA_SetConfigPtr(OA_CONFIG_NET_CAFILE, dir_.path().c_str())); // a folder
    EXPECT_FALSE(OA_SetConfigPtr(12345, nullptr));
    EXPECT_EQ(OA_ErrorGetCode(), OA_ERROR_ILLTYPE);
    ASSERT_TRUE(OA_SetConfigPtr(OA_CONFIG_NET_CAFILE, nullptr));
    EXPECT_EQ(OA_GetConfigPtr(OA_CONFIG_NET_CAFILE), nullptr);
    expectRefused(radio_.url());
}

// The environment variable sets the option when the library starts: orvel-render plays the
// station with it and is refused without it.
TEST_F(Https, TheEnvironmentVariableTrustsAnAuthorityFromTheStart) {
    const std::string tool = std::string(ORVEL_DIST) + "/tools/orvel-render";
    const std::string out = dir_.file("out.wav");
    auto r = orvel::testing::run({tool, "--length", "1", radio_.url(), out}, 20s,
                                 {{"ORVEL_AUDIO_CA_FILE", radio_.caFile()}});
    ASSERT_EQ(r.exitCode, 0) << r.output << radio_.log();
    EXPECT_NE(r.output.find("rendered 1.000 s"), std::string::npos) << r.output;
    r = orvel::testing::run({tool, "--length", "1", radio_.url(), out}, 20s);
    EXPECT_NE(r.exitCode, 0) << r.output;
    EXPECT_NE(r.output.find("cannot open"), std::string::npos) << r.output;
}

} // namespace
