/*
 * Runs a private icecast2 server and an ffmpeg source client as background processes that write
 * their output into the temporary folder. start writes a config with a freshly picked loopback
 * port, launches icecast2 and polls it with curl until it answers. It then starts the source and
 * polls the admin mount list until the mount is live, retrying the source once. setTitle and
 * mountLive use the admin interface, and the destructor stops the source before the server.
 */
#include "orvel/testing/Icecast.h"

#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace orvel::testing {

IcecastServer::IcecastServer() : IcecastServer(Options{}) {}
IcecastServer::IcecastServer(Options options) : options_(std::move(options)) {}

// The source is stopped first so it never outlives the server it feeds; each reset runs the
// BackgroundProcess destructor, which stops that program.
IcecastServer::~IcecastServer() {
    source_.reset();
    server_.reset();
}

std::string IcecastServer::serverUrl() const {
    return "http://127.0.0.1:" + std::to_string(port_);
}
std::string IcecastServer::url() const {
    return serverUrl() + options_.mount;
}

std::string IcecastServer::log() const {
    // Missing files read as empty, so this works before start or after a failed one.
    return "--- icecast error.log\n" + readFile(dir_.path() / "log" / "error.log") +
           "--- icecast output\n" + readFile(dir_.path() / "server.out") + "--- source\n" +
           readFile(dir_.path() / "source.out");
}

// Letters, digits and - _ . ~ pass through, and every other byte, including each byte of UTF-8
// text, becomes % plus two upper-case hex digits. For example, "A - B" becomes "A%20-%20B".
std::string urlEncode(const std::string& text) {
    static const char* hex = "0123456789ABCDEF";
    std::string out;
    for (unsigned char c : text) {
        if (std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '~') {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

bool IcecastServer::mountLive() {
    // The server lists live mounts in its status page.
    const auto r = run({"curl", "-s", "-m", "2", "-u", "admin:" + adminPassword_,
                        serverUrl() + "/admin/listmounts"},
                       std::chrono::seconds(5));
    // A plain substring test on the admin reply: any mention of the mount counts as live.
    return r.exitCode == 0 && r.output.find(options_.mount) != std::string::npos;
}

bool IcecastServer::start(std::chrono::milliseconds timeout) {
    // All three programs are required; when one is missing nothing is started and port_ keeps its
    // earlier value.
    if (!haveProgram("icecast2") || !haveProgram("ffmpeg") || !haveProgram("curl"))
        return false;
    port_ = freeLoopbackPort();
    const auto base = dir_.path();
    std::filesystem::create_directories(base / "log");
    // icecast drops root rights to nobody: its folders must be writable for that user.
    std::filesystem::permissions(base, std::filesystem::perms::all);
    std::filesystem::permissions(base / "log", std::filesystem::perms::all);
    // Only a root run gets a changeowner section in the config; other users keep their own rights.
    const bool root = geteuid() == 0;
    const std::string config = base / "icecast.xml";
    std::ofstream(config)
        << "<icecast>\n"
        << "  <location>loopback</location><admin>test@localhost</admin>\n"
        << "  <hostname>127.0.0.1</hostname>\n"
        << "  <limits><clients>50</clients><sources>4</sources><queue-size>524288</queue-size>"
           "<client-timeout>30</client-timeout><header-timeout>15</header-timeout>"
           "<source-timeout>10</source-timeout><burst-on-connect>1</burst-on-connect>"
           "<burst-size>65536</burst-size></limits>\n"
        << "  <authentication><source-password>" << sourcePassword_ << "</source-password>"
        << "<relay-password>" << sourcePassword_ << "</relay-password>"
        << "<admin-user>admin</admin-user><admin-password>" << adminPassword_
        << "</admin-password></authentication>\n"
        << "  <listen-socket><port>" << port_
        << "</port><bind-address>127.0.0.1</bind-address></listen-socket>\n"
        << "  <mount type=\"normal\"><mount-name>" << options_.mount << "</mount-name>"
        << "<stream-name>" << options_.name << "</stream-name><bitrate>" << options_.bitrateKbps
        << "</bitrate><icy-metadata-interval>" << options_.metaint
        << "</icy-metadata-interval></mount>\n"
        << "  <fileserve>1</fileserve>\n"
        << "  <paths><basedir>" << base.string() << "</basedir><logdir>" << (base / "log").string()
        << "</logdir><webroot>/usr/share/icecast2/web</webroot><adminroot>/usr/share/icecast2/"
           "admin</adminroot>"
        << "<pidfile>" << (base / "icecast.pid").string() << "</pidfile></paths>\n"
        << "  "
           "<logging><accesslog>access.log</accesslog><errorlog>error.log</errorlog><loglevel>3</"
           "loglevel>"
           "<logsize>10000</logsize></logging>\n"
        << "  <security><chroot>0</chroot>"
        << (root ? "<changeowner><user>nobody</user><group>nogroup</group></changeowner>" : "")
        << "</security>\n"
        << "</icecast>\n";
    // The config is made readable by group and others so the server can still read it after
    // dropping to nobody.
    std::filesystem::permissions(
        config, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write |
                    std::filesystem::perms::others_read | std::filesystem::perms::group_read);
    server_ = std::make_unique<BackgroundProcess>(
        std::vector<std::string>{"icecast2", "-c", config}, (base / "server.out").string());
    // One deadline covers both the server wait and the source waits. left() is the remaining time
    // and can be zero or negative, in which case waitUntil checks once and gives up.
    const auto deadline = std::chrono::steady_clock::now() + timeout;
    auto left = [&] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
    };
    const bool up = waitUntil(
        [&] {
            // curl without -f exits 0 on any HTTP answer, so this only checks that the port
            // accepts connections and replies.
            return run({"curl", "-s", "-o", "/dev/null", "-m", "1", serverUrl() + "/"},
                       std::chrono::seconds(3))
                       .exitCode == 0;
        },
        left());
    if (!up)
        return false;
    // The source client is ffmpeg's http output speaking icecast's PUT source protocol, so it
    // can announce the bit rate (icecast passes Ice-Bitrate on to listeners as icy-br). A source
    // that has not come up after a while (a busy machine) is started once more.
    for (int attempt = 0; attempt < 2; ++attempt) {
        startSource();
        // The first attempt gets at most 8 s so a retry still has time. With 20 s in all and the
        // server up after 2 s, the first wait is 8 s and the retry gets about 10 s.
        const auto wait = attempt == 0 ? std::min(left(), std::chrono::milliseconds(8000)) : left();
        if (waitUntil([&] { return mountLive(); }, wait))
            return true;
        // The stalled source is stopped before a new one starts, so two clients never compete for
        // the mount; after the final failure the server keeps running until the object dies.
        source_.reset();
    }
    return false;
}

void IcecastServer::startSource() {
    const auto base = dir_.path();
    const std::string headers = "Ice-Name: " + options_.name +
                                "\r\nIce-Bitrate: " + std::to_string(options_.bitrateKbps) +
                                "\r\nIce-Public: 0\r\n";
    // -re paces the generated tone at real-time speed like a live source, and volume=4 sets the
    // level the Options comment gives. The source user and password travel in the URL, and the
    // upload is a PUT with chunked posting off and an Expect: 100-continue request.
    source_ = std::make_unique<BackgroundProcess>(
        std::vector<std::string>{"ffmpeg",
                                 "-nostdin",
                                 "-loglevel",
                                 "info",
                                 "-re",
                                 "-f",
                                 "lavfi",
                                 "-i",
                                 "sine=frequency=" + std::to_string(options_.toneHz) +
                                     ":sample_rate=44100",
                                 "-af",
                                 "volume=4",
                                 "-ac",
                                 "2",
                                 "-c:a",
                                 "libmp3lame",
                                 "-b:a",
                                 std::to_string(options_.bitrateKbps) + "k",
                                 "-f",
                                 "mp3",
                                 "-method",
                                 "PUT",
                                 "-chunked_post",
                                 "0",
                                 "-send_expect_100",
                                 "1",
                                 "-content_type",
                                 "audio/mpeg",
                                 "-headers",
                                 headers,
                                 "http://source:" + sourcePassword_ +
                                     "@127.0.0.1:" + std::to_string(port_) + options_.mount},
        (base / "source.out").string());
}

bool IcecastServer::setTitle(const std::string& title) {
    const auto r = run({"curl", "-s", "-m", "5", "-u", "admin:" + adminPassword_,
                        serverUrl() + "/admin/metadata?mount=" + urlEncode(options_.mount) +
                            "&mode=updinfo&song=" + urlEncode(title)},
                       std::chrono::seconds(10));
    // Success needs both a clean curl exit and icecast's confirmation text; the mount and title
    // are percent-encoded because they go into the query string.
    return r.exitCode == 0 && r.output.find("Metadata update successful") != std::string::npos;
}

void IcecastServer::stopSource() {
    // Only the source stops; the server keeps running, so listeners see the stream end while the
    // admin interface stays reachable.
    source_.reset();
}

} // namespace orvel::testing
