/*
 * Plays an HTTP or HTTPS stream through FFmpeg's tcp and tls protocols, sending its own HTTP/1.0
 * request. open connects and follows redirects, sizes a byte ring from the announced bit rate and
 * starts a detached download thread. That thread demuxes ICY metadata and fills the ring. open
 * then waits for the pre-buffer share and opens a decoder that reads the ring through NetInput.
 * startDecoding starts a second thread that moves decoded frames into the channel's FrameRing.
 * Impl is shared through a shared_ptr, so it lives as long as either the stream or the download
 * thread needs it. stop raises a flag that both threads and every wait check.
 */
#include "Net.h"

#include "Core.h"
#include "IcyParse.h"

extern "C" {
#include <libavformat/avformat.h>
#include <libavutil/opt.h>
}

#include <array>
#include <chrono>

namespace orvel::audio {

namespace {

using Clock = std::chrono::steady_clock;

struct Url {
    bool tls = false;
    std::string host;
    int port = 80;
    std::string path = "/";
    std::string credentials; // "user:password" given in the URL
};

// Standard base64 with = padding: every 3 input bytes become 4 characters, and a final 1 or 2
// bytes get two or one =.
std::string base64(const std::string& in) {
    static const char* table = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    for (size_t i = 0; i < in.size(); i += 3) {
        const uint32_t n =
            static_cast<uint32_t>(static_cast<uint8_t>(in[i])) << 16 |
            (i + 1 < in.size() ? static_cast<uint32_t>(static_cast<uint8_t>(in[i + 1])) << 8 : 0u) |
            (i + 2 < in.size() ? static_cast<uint32_t>(static_cast<uint8_t>(in[i + 2])) : 0u);
        out += table[n >> 18 & 63];
        out += table[n >> 12 & 63];
        out += i + 1 < in.size() ? table[n >> 6 & 63] : '=';
        out += i + 2 < in.size() ? table[n & 63] : '=';
    }
    return out;
}

bool parseUrl(const std::string& text, Url& url) {
    std::string rest;
    if (text.rfind("http://", 0) == 0) {
        rest = text.substr(7);
    } else if (text.rfind("https://", 0) == 0) {
        rest = text.substr(8);
        url.tls = true;
        url.port = 443;
    } else {
        return false;
    }
    const size_t slash = rest.find('/');
    std::string authority = rest.substr(0, slash);
    url.path = slash == std::string::npos ? "/" : rest.substr(slash);
    const size_t at = authority.rfind('@');
    if (at != std::string::npos) {
        url.credentials = authority.substr(0, at); // sent as basic authentication
        authority = authority.substr(at + 1);
    }
    if (!authority.empty() && authority[0] == '[') {
        const size_t close = authority.find(']');
        if (close == std::string::npos)
            return false;
        url.host = authority.substr(0, close + 1);
        authority = authority.substr(close + 1);
        if (!authority.empty() && authority[0] == ':')
            url.port = std::atoi(authority.c_str() + 1);
    } else {
        const size_t colon = authority.find(':');
        url.host = authority.substr(0, colon);
        if (colon != std::string::npos)
            url.port = std::atoi(authority.c_str() + colon + 1);
    }
    for (char c : url.host + url.path) {
        if (static_cast<unsigned char>(c) <= ' ' || c == 0x7f)
            return false; // no spaces or control characters in what goes on the request line
    }
    return !url.host.empty() && url.port > 0 && url.port < 65536;
}

} // namespace

struct NetStream::Impl {
    std::mutex mutex;
    std::condition_variable changed;
    // Downloaded audio bytes not yet read by the decoder (a ring).
    std::vector<uint8_t> buffer;
    // head indexes the oldest unread byte and size counts unread bytes; writers add at (head +
    // size) mod the capacity.
    size_t head = 0, size = 0;
    bool netEnded = false;
    std::atomic<bool> stop{false};
    // Held while the download callback runs, so stopping waits for a call in progress and no
    // call starts after the stream is freed.
    std::mutex procMutex;
    // stop is checked inside procMutex, so once stop has taken and released that mutex, no
    // callback runs.
    void callProc(const void* data, uint32_t length) {
        if (!proc)
            return;
        std::lock_guard<std::mutex> lock(procMutex);
        if (!stop.load())
            proc(data, length, user);
    }
    // downloaded and consumed count audio bytes from the start offset; filePosition adds offset to
    // them.
    int64_t downloaded = 0;
    int64_t consumed = 0;
    int64_t contentLength = -1;
    int64_t offset = 0;
    uint32_t metaint = 0;
    std::string httpTags, icyTags;
    std::array<std::string, 16> metas; // earlier texts stay valid for a while after a change
    // metaIndex points at the newest text in metas and is meaningful only once haveMeta is set.
    size_t metaIndex = 0;
    bool haveMeta = false;
    // Stays 0 until startDecoding; meta events are posted only once it is set.
    std::atomic<uint32_t> channel{0};
    OA_DOWNLOADPROC proc = nullptr;
    void* user = nullptr;
    uint32_t timeoutMs = 5000;
    std::string caFile;         // certificate authorities trusted instead of the system's
    Clock::time_point deadline; // for the connection phase
    AVIOContext* io = nullptr;
    std::vector<uint8_t> pending; // bytes read after the response head
    std::function<bool()> interrupt;

    ~Impl() {
        if (io)
            avio_closep(&io);
    }
};

namespace {

// FFmpeg polls this during blocking I/O, and a result of 1 aborts the I/O. It fires on stop, or
// once the connection phase passes its deadline.
int netInterrupt(void* opaque) {
    auto* d = static_cast<NetStream::Impl*>(opaque);
    return d->stop.load() || Clock::now() > d->deadline ? 1 : 0;
}

// The decoder's view of the downloaded bytes.
class NetInput : public ByteInput {
public:
    explicit NetInput(std::shared_ptr<NetStream::Impl> d) : d_(std::move(d)) {}
    // Waits up to the timeout for data. Returns 0 when the network has ended and the ring is
    // empty, and -1 on timeout or stop. After copying out of the ring it notifies, so store can
    // fill the room freed.
    int read(uint8_t* buf, int want) override {
        std::unique_lock<std::mutex> lock(d_->mutex);
        const auto limit = std::chrono::milliseconds(d_->timeoutMs);
        if (!d_->changed.wait_for(lock, limit,
                                  [&] { return d_->size > 0 || d_->netEnded || d_->stop.load(); }))
            return -1; // the server went silent: an early end
        if (d_->stop.load())
            return -1;
        if (d_->size == 0)
            return 0;
        const size_t n = std::min<size_t>(static_cast<size_t>(want), d_->size);
        for (size_t i = 0; i < n; ++i)
            buf[i] = d_->buffer[(d_->head + i) % d_->buffer.size()];
        d_->head = (d_->head + n) % d_->buffer.size();
        d_->size -= n;
        d_->consumed += static_cast<int64_t>(n);
        d_->changed.notify_all();
        return static_cast<int>(n);
    }
    int64_t seek(int64_t, int whence) override { return whence == AVSEEK_SIZE ? -1 : -1; }
    bool seekable() const override { return false; }

private:
    std::shared_ptr<NetStream::Impl> d_;
};

// Appends audio bytes to the buffer, waiting for room; false once stopped.
bool store(NetStream::Impl& d, const uint8_t* p, size_t n) {
    // Writes in pieces as room appears, so a block larger than the ring still fits, and the lock
    // is held only for one piece at a time.
    while (n > 0) {
        std::unique_lock<std::mutex> lock(d.mutex);
        d.changed.wait(lock, [&] { return d.size < d.buffer.size() || d.stop.load(); });
        if (d.stop.load())
            return false;
        const size_t room = d.buffer.size() - d.size;
        const size_t k = std::min(room, n);
        for (size_t i = 0; i < k; ++i)
            d.buffer[(d.head + d.size + i) % d.buffer.size()] = p[i];
        d.size += k;
        d.downloaded += static_cast<int64_t>(k);
        p += k;
        n -= k;
        d.changed.notify_all();
    }
    return true;
}

} // namespace

// Each attempt opens a raw connection, writes a GET with Icy-MetaData: 1 to ask for interleaved
// metadata, and reads the head with HeadParser. Any body bytes already read are kept in pending. A
// 3xx with a Location replaces the URL and tries again, for five requests at most. The tags and
// lengths kept are those of the last response.
bool NetStream::connect(const std::string& text, bool statusLines, int& error) {
    Impl& d = *d_;
    std::string location = text;
    for (int redirects = 0; redirects < 5; ++redirects) {
        Url url;
        if (!parseUrl(location, url)) {
            error = OA_ERROR_FILEOPEN;
            return false;
        }
        const std::string target =
            std::string(url.tls ? "tls://" : "tcp://") + url.host + ":" + std::to_string(url.port);
        AVDictionary* opts = nullptr;
        // FFmpeg's timeouts are in microseconds, so 5000 ms becomes 5000000.
        const std::string us = std::to_string(static_cast<int64_t>(d.timeoutMs) * 1000);
        av_dict_set(&opts, "timeout", us.c_str(), 0);
        av_dict_set(&opts, "rw_timeout", us.c_str(), 0);
        if (url.tls) {
            av_dict_set(&opts, "tls_verify", "1", 0); // the server's certificate is checked
            av_dict_set(&opts, "verifyhost", url.host.c_str(), 0);
            if (!d.caFile.empty()) // else the system's certificate authorities
                av_dict_set(&opts, "ca_file", d.caFile.c_str(), 0);
        }
        AVIOInterruptCB cb{netInterrupt, &d};
        // The deadline covers both connecting and reading the head.
        d.deadline = Clock::now() + std::chrono::milliseconds(d.timeoutMs);
        // A connection left open by a redirected attempt is closed before the next one opens.
        if (d.io)
            avio_closep(&d.io);
        const int r = avio_open2(&d.io, target.c_str(), AVIO_FLAG_READ_WRITE, &cb, &opts);
        av_dict_free(&opts);
        if (r < 0) {
            // A stop is reported as a plain open failure rather than a timeout.
            error = d.stop.load()
                        ? OA_ERROR_FILEOPEN
                        : (r == AVERROR(ETIMEDOUT) || r == AVERROR_EXIT ? OA_ERROR_TIMEOUT
                                                                        : OA_ERROR_FILEOPEN);
            return false;
        }
        // The port goes into Host only when it differs from the scheme's default.
        std::string request =
            "GET " + url.path + " HTTP/1.0\r\nHost: " + url.host +
            ((url.tls ? url.port != 443 : url.port != 80) ? ":" + std::to_string(url.port) : "") +
            "\r\nUser-Agent: Orvel/1.0\r\nAccept: */*\r\nIcy-MetaData: 1\r\n";
        if (!url.credentials.empty())
            request += "Authorization: Basic " + base64(url.credentials) + "\r\n";
        // A start offset asks the server for the resource from that byte onwards.
        if (d.offset > 0)
            request += "Range: bytes=" + std::to_string(d.offset) + "-\r\n";
        request += "Connection: close\r\n\r\n";
        avio_write(d.io, reinterpret_cast<const unsigned char*>(request.data()),
                   static_cast<int>(request.size()));
        avio_flush(d.io);

        // Response head: lines up to an empty one.
        HeadParser parser;
        std::vector<uint8_t> chunk(16384);
        d.pending.clear();
        for (;;) {
            // avio_read_partial returns what is available instead of waiting to fill the chunk.
            const int n = avio_read_partial(d.io, chunk.data(), static_cast<int>(chunk.size()));
            if (n <= 0) {
                error = Clock::now() > d.deadline ? OA_ERROR_TIMEOUT : OA_ERROR_FILEOPEN;
                return false;
            }
            size_t used = 0;
            const auto r = parser.feed(chunk.data(), static_cast<size_t>(n), used);
            if (r == HeadParser::Bad) {
                error = OA_ERROR_FILEFORM;
                return false;
            }
            if (r == HeadParser::Done) {
                // Bytes after the head already belong to the body; the download loop demuxes them
                // first.
                d.pending.assign(chunk.begin() + static_cast<ptrdiff_t>(used), chunk.begin() + n);
                break;
            }
        }
        ResponseHead head;
        if (!parser.finish(head)) {
            error = OA_ERROR_FILEFORM;
            return false;
        }
        // With statusLines, each head line goes to the callback with length 0.
        if (statusLines && d.proc) {
            for (const auto& l : head.lines)
                d.proc(l.c_str(), 0, d.user);
        }
        const int code = head.code;
        std::string redirect = head.location;
        d.httpTags = head.httpTags;
        d.icyTags = head.icyTags;
        d.contentLength = head.contentLength;
        d.metaint = head.metaint;
        // A Location starting with / is made absolute from this request's scheme, host and port.
        // Any other form is used as it is and must parse as a URL.
        if (code >= 300 && code < 400 && !redirect.empty()) {
            if (redirect[0] == '/')
                redirect = std::string(url.tls ? "https://" : "http://") + url.host + ":" +
                           std::to_string(url.port) + redirect;
            location = redirect;
            continue;
        }
        // Anything outside 2xx fails, including a 3xx that has no Location.
        if (code < 200 || code >= 300) {
            error = OA_ERROR_FILEOPEN;
            return false;
        }
        return true;
    }
    error = OA_ERROR_FILEOPEN; // too many redirects
    return false;
}

std::shared_ptr<NetStream> NetStream::open(const std::string& url, uint32_t offset, bool wantFloat,
                                           bool statusLines, OA_DOWNLOADPROC proc, void* user,
                                           int& error) {
    static std::once_flag network;
    // Network initialisation runs once per process.
    std::call_once(network, [] { avformat_network_init(); });
    Config& config = Core::get().config;
    std::shared_ptr<NetStream> s(new NetStream());
    s->d_ = std::make_shared<Impl>();
    Impl& d = *s->d_;
    d.proc = proc;
    d.user = user;
    d.offset = offset;
    d.timeoutMs = config.netTimeoutMs.load();
    d.caFile = config.caFile();
    if (!s->connect(url, statusLines, error))
        return nullptr;

    // Network buffer: the configured time at the announced bit rate (128 kbit/s when unknown).
    int kbps = 128;
    // Walks the NUL-separated icyTags list up to its closing empty entry; the last icy-br line
    // wins, clamped to 8..3200.
    for (const char* p = d.icyTags.c_str(); *p; p += std::strlen(p) + 1) {
        if (startsWithNoCase(p, "icy-br:"))
            kbps = std::clamp(std::atoi(headerValue(p).c_str()), 8, 3200);
    }
    // kbit/s × 125 is bytes per second: 128 kbit/s and 2000 ms give 32000 bytes, which is raised
    // to the 64 KiB minimum. The maximum is 16 MiB.
    const size_t bytes = static_cast<size_t>(kbps) * 125 * config.netBufferMs.load() / 1000;
    d.buffer.resize(std::clamp<size_t>(bytes, 65536, 16 << 20));

    // The download runs on its own thread, which keeps the state alive as long as it needs it.
    std::shared_ptr<Impl> state = s->d_;
    // Nothing joins this thread. It ends on stop, a failed read, a refused store or the end of the
    // connection.
    std::thread([state] { NetStream::downloadLoopOf(*state); }).detach();

    // Pre-buffer, then find the format.
    const uint32_t prebuf = config.netPrebuf.load();
    {
        std::unique_lock<std::mutex> lock(d.mutex);
        // prebuf is a percentage of the ring, and at least one byte is awaited. The wait also ends
        // when the network ends or the timeout passes, and opening then goes on with what is
        // there.
        const size_t want = std::max<size_t>(1, d.buffer.size() * prebuf / 100);
        d.changed.wait_for(lock, std::chrono::milliseconds(d.timeoutMs),
                           [&] { return d.size >= want || d.netEnded; });
    }
    // Lets the decoder give up blocking work once the stream is stopped.
    s->interrupt_ = [state] { return state->stop.load(); };
    s->decoder_ = FfmpegSource::open(std::make_unique<NetInput>(state), url, wantFloat, error,
                                     nullptr, &s->interrupt_, true);
    // On failure, the download thread is stopped through the shared flag. If error was left at
    // OA_OK, the failure is reported as a format error.
    if (!s->decoder_) {
        s->stop();
        if (error == OA_OK)
            error = OA_ERROR_FILEFORM;
        return nullptr;
    }
    s->format_ = s->decoder_->format();
    error = OA_OK;
    return s;
}

// Audio bytes go first to the user's download callback and then into the ring, blocking while the
// ring is full; metadata texts go to metas. When the loop ends, a null callback, netEnded and a
// notify tell the callback and the reader that no more data will come, and the connection is
// closed.
void NetStream::downloadLoopOf(Impl& d) {
    IcyDemuxer demux(d.metaint);
    auto audio = [&d](const uint8_t* p, size_t n) {
        d.callProc(p, static_cast<uint32_t>(n));
        return store(d, p, n);
    };
    auto meta = [&d](const std::string& text) {
        bool changed = false;
        {
            std::lock_guard<std::mutex> lock(d.mutex);
            // A text equal to the newest is not stored again, so repeats post no event. A new text
            // takes the next of 16 slots, overwriting the oldest.
            if (!d.haveMeta || d.metas[d.metaIndex] != text) {
                d.metaIndex = d.haveMeta ? (d.metaIndex + 1) % d.metas.size() : 0;
                d.metas[d.metaIndex] = text;
                d.haveMeta = true;
                changed = true;
            }
        }
        const uint32_t ch = d.channel.load();
        // The event is posted after the mutex is released, and only once a channel handle exists.
        if (changed && ch)
            Core::get().syncs.post(Event{kEventMeta, ch, 0});
    };
    bool ok = demux.feed(d.pending.data(), d.pending.size(), audio, meta);
    d.pending.clear();
    std::vector<uint8_t> chunk(16384);
    // From here on only stopping interrupts; stalls end through the read timeout.
    d.deadline = Clock::time_point::max();
    while (ok && !d.stop.load()) {
        const int n = avio_read_partial(d.io, chunk.data(), static_cast<int>(chunk.size()));
        if (n <= 0)
            break;
        ok = demux.feed(chunk.data(), static_cast<size_t>(n), audio, meta);
    }
    d.callProc(nullptr, 0);
    {
        std::lock_guard<std::mutex> lock(d.mutex);
        d.netEnded = true;
    }
    d.changed.notify_all();
    avio_closep(&d.io);
}

NetStream::~NetStream() {
    stop();
}

// Metadata that arrived before a channel existed is announced now, because the download thread
// posts nothing while channel is 0.
void NetStream::startDecoding(Channel* channel, FrameRing* ring, uint32_t channelHandle) {
    d_->channel.store(channelHandle);
    {
        std::lock_guard<std::mutex> lock(d_->mutex);
        if (d_->haveMeta)
            Core::get().syncs.post(Event{kEventMeta, channelHandle, 0});
    }
    decodeThread_ = std::thread([this, channel, ring] { decodeLoop(channel, ring); });
}

// Decodes up to 2048 frames at a time into the ring, retrying every 10 ms while the ring is full;
// a stop ends both loops. When the decoder reports the end or gives no frames, the ring is marked
// ended, which lets the mixer drain the channel.
void NetStream::decodeLoop(Channel* channel, FrameRing* ring) {
    const uint32_t fb = format_.frameBytes();
    std::vector<uint8_t> tmp(2048 * fb);
    while (!d_->stop.load()) {
        bool ended = false;
        const size_t n = decoder_->read(tmp.data(), 2048, ended);
        size_t done = 0;
        while (done < n && !d_->stop.load()) {
            done += ring->write(tmp.data() + done * fb, n - done);
            if (done < n)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        if (ended || n == 0) {
            ring->ended.store(true, std::memory_order_release);
            break;
        }
    }
    (void)channel;
}

// Runs once per stream. The flag is set under the mutex so no waiter misses it, then every waiter
// is woken. Taking procMutex once waits out a download callback in progress. Finally the decode
// thread is joined and the decoder freed.
void NetStream::stop() {
    std::call_once(stopped_, [this] {
        if (d_) {
            {
                std::lock_guard<std::mutex> lock(d_->mutex);
                d_->stop.store(true);
            }
            d_->changed.notify_all();
        }
        if (d_) {
            // Wait for a download callback in progress; none starts after this.
            std::lock_guard<std::mutex> lock(d_->procMutex);
        }
        if (decodeThread_.joinable())
            decodeThread_.join();
        decoder_.reset();
    });
}

// Returns pointers into strings held by Impl. A tag list holding only its closing NUL counts as
// absent, and an earlier META text stays in its slot until 16 newer ones have arrived.
const char* NetStream::tags(uint32_t type) {
    std::lock_guard<std::mutex> lock(d_->mutex);
    switch (type) {
    case OA_TAG_HTTP:
        return d_->httpTags.size() > 1 ? d_->httpTags.c_str() : nullptr;
    case OA_TAG_ICY:
        return d_->icyTags.size() > 1 ? d_->icyTags.c_str() : nullptr;
    case OA_TAG_META:
        return d_->haveMeta ? d_->metas[d_->metaIndex].c_str() : nullptr;
    default:
        return nullptr;
    }
}

// Positions are absolute in the resource: the start offset plus bytes handed to the decoder, bytes
// downloaded, or the announced length. END is -1 when the server gave no length.
int64_t NetStream::filePosition(uint32_t mode) {
    std::lock_guard<std::mutex> lock(d_->mutex);
    setError(OA_OK);
    switch (mode) {
    case OA_FILEPOS_CURRENT:
        return d_->offset + d_->consumed;
    case OA_FILEPOS_DOWNLOAD:
        return d_->offset + d_->downloaded;
    case OA_FILEPOS_END:
        return d_->contentLength < 0 ? -1 : d_->offset + d_->contentLength;
    default:
        setError(OA_ERROR_ILLTYPE);
        return -1;
    }
}

} // namespace orvel::audio
