// URL streams against a real icecast2 started here, and against small misbehaving servers.
#include "Fixtures.h"
#include "orvel/testing/Icecast.h"
#include "orvel/testing/Process.h"
#include "orvel/testing/TempDir.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <atomic>
#include <mutex>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

using namespace orvel::audiotest;
using namespace std::chrono_literals;

namespace {

// Splits a block of NUL-terminated lines, which ends at an empty line, into strings; a null
// pointer gives an empty vector.
std::vector<std::string> tagLines(const char* tags) {
    std::vector<std::string> out;
    for (const char* p = tags; p && *p; p += std::strlen(p) + 1)
        out.emplace_back(p);
    return out;
}

// rfind starting at position 0 can only match at the start, so this is a prefix test.
bool hasLine(const std::vector<std::string>& lines, const std::string& prefix) {
    for (const auto& l : lines)
        if (l.rfind(prefix, 0) == 0)
            return true;
    return false;
}

TEST(Radio, IcyHeadersMetadataAndTitleChangesFromIcecast) {
    orvel::testing::IcecastServer radio;
    ASSERT_TRUE(radio.start()) << radio.log();
    ASSERT_TRUE(radio.setTitle("First Artist - First Song")) << radio.log();
    ASSERT_TRUE(OA_Init(OA_DEVICE_NOSOUND, 44100, 0, nullptr, nullptr));
    OA_SetConfig(OA_CONFIG_NET_PREBUF, 0);
    DownloadLog status;
    const OA_CHANNEL h =
        OA_StreamCreateURL(radio.url().c_str(), 0, OA_STREAM_STATUS, logDownload, &status);
    ASSERT_NE(h, 0u) << OA_ErrorGetCode() << "\n" << radio.log();
    {
        // status is shared with the download callback, so its lines are read under the same mutex.
        std::lock_guard<std::mutex> lock(status.m);
        ASSERT_FALSE(status.lines.empty());
        EXPECT_EQ(status.lines[0].rfind("HTTP/1.", 0), 0u) << status.lines[0];
        EXPECT_TRUE(hasLine(status.lines, "icy-name:"));
    }
    const auto icy = tagLines(OA_ChannelGetTags(h, OA_TAG_ICY));
    EXPECT_TRUE(hasLine(icy, "icy-name:Orvel Test Radio")) << ::testing::PrintToString(icy);
    EXPECT_TRUE(hasLine(icy, "icy-br:128")) << ::testing::PrintToString(icy);
    EXPECT_TRUE(hasLine(icy, "icy-metaint:16000")) << ::testing::PrintToString(icy);
    const auto http = tagLines(OA_ChannelGetTags(h, OA_TAG_HTTP));
    EXPECT_TRUE(hasLine(http, "HTTP/1.")) << ::testing::PrintToString(http);
    EXPECT_TRUE(hasLine(http, "Content-Type: audio/mpeg")) << ::testing::PrintToString(http);
    // A live stream has no known length, so the end position is -1, and the next check shows this
    // is not reported as an error.
    EXPECT_EQ(OA_StreamGetFilePosition(h, OA_FILEPOS_END), -1);
    EXPECT_EQ(OA_ErrorGetCode(), OA_OK);
    OA_CHANNELINFO info{};
    ASSERT_TRUE(OA_ChannelGetInfo(h, &info));
    EXPECT_EQ(info.freq, 44100u);
    EXPECT_EQ(info.chans, 2u);
    EXPECT_EQ(info.ctype, static_cast<uint32_t>(OA_CTYPE_STREAM_URL));

    std::atomic<int> metas{0};
    // countSync adds one to metas for each metadata change; the title change further down is
    // detected by comparing this count.
    ASSERT_NE(OA_ChannelSetSync(h, OA_SYNC_META, 0, countSync, &metas), 0u);
    ASSERT_TRUE(OA_ChannelPlay(h, 0));
    EXPECT_TRUE(orvel::testing::waitUntil(
        [&] {
            const char* m = OA_ChannelGetTags(h, OA_TAG_META);
            return m && std::strstr(m, "StreamTitle='First Artist - First Song';");
        },
        10s))
        << (OA_ChannelGetTags(h, OA_TAG_META) ? OA_ChannelGetTags(h, OA_TAG_META) : "(none)");
    // Nothing can be decoded before it has been downloaded, so the download position is at least
    // the current one.
    EXPECT_GT(OA_StreamGetFilePosition(h, OA_FILEPOS_DOWNLOAD), 0);
    EXPECT_GE(OA_StreamGetFilePosition(h, OA_FILEPOS_DOWNLOAD),
              OA_StreamGetFilePosition(h, OA_FILEPOS_CURRENT));

    // Taking the count before the title change means only a metadata block arriving after it can
    // end the wait.
    const int before = metas.load();
    ASSERT_TRUE(radio.setTitle("Second Artist - Second Song"));
    EXPECT_TRUE(orvel::testing::waitUntil([&] { return metas.load() > before; }, 15s))
        << radio.log();
    const char* meta = OA_ChannelGetTags(h, OA_TAG_META);
    ASSERT_NE(meta, nullptr);
    EXPECT_NE(std::strstr(meta, "StreamTitle='Second Artist - Second Song';"), nullptr) << meta;
    EXPECT_GT(status.dataCalls.load(), 0);

    // What plays is the station's tone.
    EXPECT_TRUE(
        orvel::testing::waitUntil([&] { return OA_ChannelIsActive(h) == OA_ACTIVE_PLAYING; }, 5s));
    // 4096 stereo frames of int16; the length passed below is in bytes, hence size * 2.
    std::vector<int16_t> pcm(2 * 4096);
    ASSERT_EQ(OA_ChannelGetData(h, pcm.data(), static_cast<uint32_t>(pcm.size() * 2)),
              pcm.size() * 2);
    // The 1/32768 scale maps int16 to plus or minus 1; a strong 440 Hz component with 1000 Hz near
    // zero picks out the tone.
    EXPECT_GT(amplitudeAt(pcm, 2, 0, 440, 44100, 0, 1.0 / 32768), 0.3);
    EXPECT_LT(amplitudeAt(pcm, 2, 0, 1000, 44100, 0, 1.0 / 32768), 0.05);
    EXPECT_TRUE(OA_StreamFree(h));
    OA_Free();
}

TEST(Radio, DecodeUrlStreamEndsEarlyWhenTheSourceGoes) {
    orvel::testing::IcecastServer radio;
    ASSERT_TRUE(radio.start()) << radio.log();
    // A 3 s timeout bounds how long reads wait once the source is gone; the value is set back to
    // 5000 at the end so later tests see it again.
    OA_SetConfig(OA_CONFIG_NET_TIMEOUT, 3000);
    OA_SetConfig(OA_CONFIG_NET_PREBUF, 0);
    const OA_CHANNEL h =
        OA_StreamCreateURL(radio.url().c_str(), 0, OA_STREAM_DECODE, nullptr, nullptr);
    ASSERT_NE(h, 0u) << OA_ErrorGetCode();
    std::vector<int16_t> pcm(2 * 4410);
    // Without pre-buffering a read may come before the first bytes: wait for some sound.
    ASSERT_TRUE(orvel::testing::waitUntil(
        [&] {
            const uint32_t got =
                OA_ChannelGetData(h, pcm.data(), static_cast<uint32_t>(pcm.size() * 2));
            // 0xFFFFFFFF is the error or end return of OA_ChannelGetData, and 0 means no data yet,
            // so only a positive count proves sound arrived.
            return got > 0 && got != 0xFFFFFFFFu;
        },
        15s));
    // After the source stops, reads go on until the end value comes back; the 30 s cap keeps a
    // failure from hanging the test, and the check below asserts it ended well before that.
    radio.stopSource();
    const auto start = std::chrono::steady_clock::now();
    while (OA_ChannelGetData(h, pcm.data(), static_cast<uint32_t>(pcm.size() * 2)) != 0xFFFFFFFFu &&
           std::chrono::steady_clock::now() - start < 30s) {
    }
    EXPECT_EQ(OA_ChannelIsActive(h), static_cast<uint32_t>(OA_ACTIVE_STOPPED));
    EXPECT_LT(std::chrono::steady_clock::now() - start, 30s);
    OA_StreamFree(h);
    OA_SetConfig(OA_CONFIG_NET_TIMEOUT, 5000);
}

// A loopback server that answers each connection with `reply` (or nothing) and keeps it open.
class FakeServer {
public:
    explicit FakeServer(std::string reply, bool close = false)
        : reply_(std::move(reply)), close_(close) {
        fd_ = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        // The address is zero-initialised apart from family and host, so port 0 is bound and the
        // kernel picks a free port, read back with getsockname.
        bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a);
        listen(fd_, 4);
        socklen_t len = sizeof a;
        getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len);
        port_ = ntohs(a.sin_port);
        // The accept loop runs until the destructor sets stop_ and shuts the listening socket
        // down, which makes accept return.
        thread_ = std::thread([this] {
            for (;;) {
                const int c = accept(fd_, nullptr, nullptr);
                // stop_ is checked after accept because the shutdown in the destructor is what
                // wakes it.
                if (c < 0 || stop_)
                    break;
                // Keep what the client asked (the request head arrives at once on loopback).
                pollfd p{c, POLLIN, 0};
                char buf[4096];
                // Waits at most 1 s for the request, so a client that sends nothing still gets the
                // reply; only the last connection's first recv is kept.
                if (poll(&p, 1, 1000) > 0) {
                    const ssize_t n = recv(c, buf, sizeof buf, 0);
                    std::lock_guard<std::mutex> lock(m_);
                    // A recv result of 0 or -1 stores an empty request.
                    request_.assign(buf, n > 0 ? static_cast<size_t>(n) : 0);
                }
                // An empty reply sends nothing, which is how the silent server leaves the client
                // waiting.
                if (!reply_.empty())
                    (void)!write(c, reply_.data(), reply_.size());
                if (close_)
                    ::close(c);
                else
                    clients_.push_back(c);
            }
        });
    }
    // Order matters: stop_ before the shutdown that wakes accept, then join, and only then close
    // the clients, since the thread appends to clients_ without a lock.
    ~FakeServer() {
        stop_ = true;
        shutdown(fd_, SHUT_RDWR);
        ::close(fd_);
        thread_.join();
        for (int c : clients_)
            ::close(c);
    }
    std::string url(const std::string& path = "/") const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }
    // request_ is written on the accept thread, so it is copied out under the mutex.
    std::string request() {
        std::lock_guard<std::mutex> lock(m_);
        return request_;
    }

private:
    std::string reply_;
    bool close_;
    int fd_ = -1;
    int port_ = 0;
    std::atomic<bool> stop_{false};
    std::vector<int> clients_;
    std::mutex m_;
    std::string request_;
    std::thread thread_;
};

TEST(Radio, UnreachableAndMisbehavingServersGiveZeroWithoutHanging) {
    OA_SetConfig(OA_CONFIG_NET_TIMEOUT, 1500);
    OA_SetConfig(OA_CONFIG_NET_PREBUF, 0);
    // Deterministic filler bytes, so the 200 response carries data that no decoder should accept.
    std::string noise(40000, '\0');
    for (size_t i = 0; i < noise.size(); ++i)
        noise[i] = static_cast<char>((i * 7919) ^ (i >> 3));
    FakeServer silent("");
    FakeServer notFound("HTTP/1.0 404 Not Found\r\nContent-Length: 0\r\n\r\n", true);
    // With metaint 100, every 101st byte of the noise is read as a metadata length, so the demuxer
    // meets arbitrary lengths.
    FakeServer garbage("HTTP/1.0 200 OK\r\nicy-metaint:100\r\n\r\n" + noise, true);
    // 9000 bytes with no line end at all, an over-long first line.
    FakeServer nonsense(std::string(9000, 'x'), true);
    // The redirect points back at the same server, which answers it with the same redirect, so
    // following it never ends.
    FakeServer loop("HTTP/1.0 302 Found\r\nLocation: /again\r\n\r\n", true);
    // Nothing listens on this port, so the connection itself is refused.
    const int freePort = orvel::testing::freeLoopbackPort();
    const std::vector<std::string> urls = {"http://127.0.0.1:" + std::to_string(freePort) + "/",
                                           silent.url(),
                                           notFound.url(),
                                           garbage.url(),
                                           nonsense.url(),
                                           loop.url(),
                                           "ftp://127.0.0.1/x",
                                           "http://",
                                           "http://host name/"};
    for (const auto& url : urls) {
        const auto start = std::chrono::steady_clock::now();
        const OA_CHANNEL h = OA_StreamCreateURL(url.c_str(), 0, OA_STREAM_DECODE, nullptr, nullptr);
        EXPECT_EQ(h, 0u) << url;
        EXPECT_NE(OA_ErrorGetCode(), OA_OK) << url;
        // Each attempt has to give up within 6 s, a few times the 1.5 s network timeout.
        EXPECT_LT(std::chrono::steady_clock::now() - start, 6s) << url;
        if (h)
            OA_StreamFree(h);
    }
    // The request: ICY metadata asked for, credentials of the URL as basic authentication.
    const std::string withUser = "http://user:secret@" + notFound.url().substr(7);
    EXPECT_EQ(OA_StreamCreateURL(withUser.c_str(), 0, OA_STREAM_DECODE, nullptr, nullptr), 0u);
    // The last connection notFound saw is this one, so its request is the one just sent.
    const std::string request = notFound.request();
    EXPECT_NE(request.find("GET / HTTP/1.0\r\n"), std::string::npos) << request;
    EXPECT_NE(request.find("Icy-MetaData: 1\r\n"), std::string::npos) << request;
    EXPECT_NE(request.find("Authorization: Basic dXNlcjpzZWNyZXQ=\r\n"), std::string::npos)
        << request;
    OA_SetConfig(OA_CONFIG_NET_TIMEOUT, 5000);
}

TEST(Radio, ABlockedConnectionDoesNotHoldUpOtherChannels) {
    FakeServer silent("");
    orvel::testing::TempDir dir;
    const std::string wav = dir.file("tone.wav");
    // Five seconds of tone, so the file is still playing during the whole wait.
    writeWav(wav, 44100, 2, 44100 * 5, sine(440, 0.5, 44100));
    ASSERT_TRUE(OA_Init(OA_DEVICE_NOSOUND, 44100, 0, nullptr, nullptr));
    OA_SetConfig(OA_CONFIG_NET_TIMEOUT, 2000);
    const OA_CHANNEL file = OA_StreamCreateFile(0, wav.c_str(), 0, 0, 0);
    ASSERT_TRUE(OA_ChannelPlay(file, 0));
    std::atomic<bool> done{false};
    // Starts nonzero, so the final check proves the thread really stored 0; join makes the
    // thread's write visible here.
    OA_CHANNEL url = 1;
    std::thread connect([&] {
        url = OA_StreamCreateURL(silent.url().c_str(), 0, 0, nullptr, nullptr);
        done = true;
    });
    // After 1 s the connect, with its 2 s timeout, should still be blocked, while the file has
    // kept playing about 1 s of audio.
    std::this_thread::sleep_for(1000ms);
    EXPECT_FALSE(done.load()); // still waiting for the server
    const double pos = OA_ChannelBytes2Seconds(file, OA_ChannelGetPosition(file, OA_POS_BYTE));
    EXPECT_NEAR(pos, 1.0, 0.25); // the file played on meanwhile
    connect.join();
    EXPECT_EQ(url, 0u);
    OA_Free();
    OA_SetConfig(OA_CONFIG_NET_TIMEOUT, 5000);
}

} // namespace
