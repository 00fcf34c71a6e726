/*
 * Serves an MP3 file over HTTPS for tests, adding ICY metadata when the client asks for it.
 * `start` checks for openssl and python3, then makes a throwaway CA and a server certificate for
 * 127.0.0.1. It writes the embedded Python server script and runs it as a BackgroundProcess. It
 * then waits for the server to publish its port in a file. Clients trust `caFile()`. `log()` joins
 * the openssl output collected in `setupLog_` with the server's own output for diagnosing
 * failures.
 */
#include "orvel/testing/TlsRadio.h"

#include <filesystem>
#include <fstream>

namespace orvel::testing {

namespace {

// The server: one thread per listener; a failed handshake (a client that refuses the
// certificate) only ends that listener. The port is written to a file once it listens.
constexpr const char* kServer = R"PY(
import os, socket, ssl, sys, threading

cert, key, mp3, title, metaint, port_file = sys.argv[1:7]
metaint = int(metaint)
audio = open(mp3, 'rb').read()
ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
ctx.load_cert_chain(cert, key)

def metadata():
    text = ("StreamTitle='%s';" % title).encode('utf-8')
    blocks = (len(text) + 15) // 16
    return bytes([blocks]) + text.ljust(blocks * 16, b'\0')

def serve(conn):
    try:
        tls = ctx.wrap_socket(conn, server_side=True)
        request = b''
        while b'\r\n\r\n' not in request and len(request) < 65536:
            part = tls.recv(4096)
            if not part:
                return
            request += part
        icy = b'icy-metadata: 1' in request.lower()
        head = ('HTTP/1.0 200 OK\r\nContent-Type: audio/mpeg\r\n'
                'icy-name: Orvel TLS Radio\r\nicy-br: 128\r\n')
        if icy:
            head += 'icy-metaint: %d\r\n' % metaint
        tls.sendall((head + '\r\n').encode())
        sent = 0
        while True:
            for i in range(0, len(audio), 4096):
                piece = audio[i:i + 4096]
                while piece:
                    n = len(piece) if not icy else min(len(piece), metaint - sent)
                    tls.sendall(piece[:n])
                    piece = piece[n:]
                    sent += n
                    if icy and sent == metaint:
                        tls.sendall(metadata())
                        sent = 0
    except (OSError, ssl.SSLError):
        pass
    finally:
        conn.close()

server = socket.socket()
server.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
server.bind(('127.0.0.1', 0))
server.listen(16)
with open(port_file + '.tmp', 'w') as f:
    f.write(str(server.getsockname()[1]))
os.rename(port_file + '.tmp', port_file)
while True:
    conn, _ = server.accept()
    threading.Thread(target=serve, args=(conn,), daemon=True).start()
)PY";

} // namespace

// Stops the server before the members, including the directory holding its files, are destroyed.
TlsRadio::~TlsRadio() {
    server_.reset();
}

std::string TlsRadio::url(const std::string& host) const {
    return "https://" + host + ":" + std::to_string(port_) + "/stream";
}

std::string TlsRadio::caFile() const {
    return (dir_.path() / "ca.pem").string();
}

std::string TlsRadio::log() const {
    return "--- certificates\n" + setupLog_ + "--- server\n" + readFile(dir_.path() / "server.out");
}

// Three openssl steps run in order, each limited to 30 s, with output appended to `setupLog_`. The
// first makes a self-signed P-256 CA valid for 2 days. The second makes the server key and signing
// request. The third has the CA sign that request with the extensions file. The first failing step
// ends the chain with false. `-nodes` leaves the keys unencrypted so the server can load them
// without a passphrase.
bool TlsRadio::makeCertificates() {
    const auto base = dir_.path();
    const std::string ca = caFile(), caKey = (base / "ca.key").string();
    const std::string key = (base / "server.key").string(), csr = (base / "server.csr").string();
    const std::string cert = (base / "server.pem").string(), ext = (base / "server.ext").string();
    std::ofstream(ext) << "basicConstraints=CA:FALSE\n"
                          "keyUsage=critical,digitalSignature,keyEncipherment\n"
                          "extendedKeyUsage=serverAuth\n"
                          "subjectAltName=IP:127.0.0.1\n";
    const std::vector<std::vector<std::string>> steps = {
        {"openssl",
         "req",
         "-x509",
         "-newkey",
         "ec",
         "-pkeyopt",
         "ec_paramgen_curve:prime256v1",
         "-nodes",
         "-keyout",
         caKey,
         "-out",
         ca,
         "-days",
         "2",
         "-subj",
         "/CN=Orvel Test CA",
         "-addext",
         "basicConstraints=critical,CA:TRUE",
         "-addext",
         "keyUsage=critical,keyCertSign,cRLSign"},
        {"openssl", "req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes",
         "-keyout", key, "-out", csr, "-subj", "/CN=127.0.0.1"},
        {"openssl", "x509", "-req", "-in", csr, "-CA", ca, "-CAkey", caKey, "-CAcreateserial",
         "-out", cert, "-days", "2", "-extfile", ext},
    };
    for (const auto& argv : steps) {
        const RunResult r = run(argv, std::chrono::seconds(30));
        setupLog_ += r.output;
        if (r.exitCode != 0)
            return false;
    }
    return true;
}

// Returns false with a note in `setupLog_` when a tool is missing; certificate failures leave
// openssl's own output there instead.
bool TlsRadio::start(const std::string& mp3Path, const std::string& title,
                     std::chrono::milliseconds timeout) {
    if (!haveProgram("openssl") || !haveProgram("python3")) {
        setupLog_ = "openssl or python3 missing\n";
        return false;
    }
    if (!makeCertificates())
        return false;
    const auto base = dir_.path();
    const std::string script = (base / "server.py").string();
    // The script is rewritten on each start from the embedded text, so its arguments must match
    // its `sys.argv[1:7]` order: certificate, key, MP3, title, metadata interval, port file.
    std::ofstream(script) << kServer;
    const std::string portFile = (base / "port").string();
    // Stdout and stderr of the server go to server.out, which `log()` reads back.
    server_ = std::make_unique<BackgroundProcess>(
        std::vector<std::string>{"python3", script, (base / "server.pem").string(),
                                 (base / "server.key").string(), mp3Path, title,
                                 std::to_string(kMetaint), portFile},
        (base / "server.out").string());
    // The wait also ends early if the server process dies. Existence is therefore checked again to
    // tell success from an early exit. The script writes the port to a temporary name and renames
    // it, so once the file exists it holds the whole number.
    if (!waitUntil([&] { return std::filesystem::exists(portFile) || !server_->running(); },
                   timeout) ||
        !std::filesystem::exists(portFile))
        return false;
    // `stoi` throws if the file does not start with a number.
    port_ = std::stoi(readFile(portFile));
    return port_ > 0;
}

} // namespace orvel::testing
