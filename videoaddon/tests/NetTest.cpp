// Video URLs: a stream served over http on loopback plays with its picture; a server that
// accepts and then says nothing is given up within the network timeout.
#include "VideoTestSupport.h"

#include "orvel/testing/Process.h"

#include <arpa/inet.h>
#include <atomic>
#include <netinet/in.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

using namespace orvel::videotest;
using orvel::testing::BackgroundProcess;

namespace {

class Url : public VideoTest {
protected:
    void TearDown() override {
        OA_SetConfig(OA_CONFIG_NET_TIMEOUT, 5000);
        VideoTest::TearDown();
    }
};

// Accepts connections on 127.0.0.1 and never answers.
class SilentServer {
public:
    SilentServer() {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof a;
        if (::bind(fd_, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && ::listen(fd_, 4) == 0 &&
            ::getsockname(fd_, reinterpret_cast<sockaddr*>(&a), &len) == 0)
            port_ = ntohs(a.sin_port);
    }
    ~SilentServer() { ::close(fd_); }
    int port() const { return port_; }

private:
    int fd_ = -1;
    int port_ = 0;
};

} // namespace

TEST_F(Url, AServedFilePlaysWithItsPicture) {
    // Index first, as files meant to be served are made: python's server takes no ranges.
    const std::string file = need("faststart.mp4");
    const std::string dir = file.substr(0, file.rfind('/'));
    const int port = orvel::testing::freeLoopbackPort();
    BackgroundProcess server({"python3", "-m", "http.server", std::to_string(port), "--bind",
                              "127.0.0.1", "--directory", dir});
    ASSERT_TRUE(server.started());
    const std::string url = "http://127.0.0.1:" + std::to_string(port) + "/faststart.mp4";
    VEXOM_HANDLE h = 0;
    ASSERT_TRUE(waitFor([&] { return (h = VEXOM_StreamCreateURL(url.c_str(), 0)) != 0; },
                        std::chrono::seconds(20)));
    EXPECT_EQ(VEXOM_ErrorGetCode(), VEXOM_OK);
    VEXOM_INFO info{};
    ASSERT_TRUE(VEXOM_ChannelGetInfo(h, &info));
    EXPECT_EQ(info.width, 320);
    ASSERT_TRUE(VEXOM_ChannelPlay(h));
    render(0.5, nullptr, true);
    ASSERT_TRUE(waitForPicture(h));
    EXPECT_GT(OA_ChannelBytes2Seconds(h, OA_ChannelGetPosition(h, OA_POS_BYTE)), 0.3);
}

TEST_F(Url, AServerThatSaysNothingIsGivenUpWithinTheTimeout) {
    SilentServer silent;
    ASSERT_NE(silent.port(), 0);
    OA_SetConfig(OA_CONFIG_NET_TIMEOUT, 1000);
    const std::string url = "http://127.0.0.1:" + std::to_string(silent.port()) + "/video.mp4";
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(VEXOM_StreamCreateURL(url.c_str(), 0), 0u);
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(VEXOM_ErrorGetCode(), VEXOM_ERROR_OPEN);
    EXPECT_LT(took, std::chrono::milliseconds(3500));
    EXPECT_GT(took, std::chrono::milliseconds(900)); // it did wait for the server
    // Nothing listens: refused at once.
    EXPECT_EQ(VEXOM_StreamCreateURL("http://127.0.0.1:1/video.mp4", 0), 0u);
    EXPECT_EQ(VEXOM_StreamCreateURL(nullptr, 0), 0u);
}
