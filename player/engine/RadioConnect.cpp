#include "engine/RadioConnect.h"

#include "app/CrashLog.h"
#include "engine/RadioText.h"

#include <chrono>
#include <optional>
#include <QObject>
#include <vector>

namespace orvel {

struct RadioConnection::Shared {
    std::mutex mutex;
    std::condition_variable changed;
    bool cancelled = false;
    std::uint64_t issued = 0;   // reports queued so far
    std::uint64_t started = 0;  // the last report whose handler began
    std::uint64_t answered = 0; // the last report handled
    bool answer = false;
};

namespace {

// The connection whose stream is being created on this thread: the library calls the download
// callback with the response lines on the thread creating the stream.
thread_local RadioConnection* tlsConnection = nullptr;

} // namespace

RadioConnection::RadioConnection(std::string url, std::uint64_t request, QObject* receiver,
                                 RadioReports* reports)
    : url_(std::move(url)), request_(request), receiver_(receiver), reports_(reports),
      shared_(std::make_shared<Shared>()) {}

RadioConnection::~RadioConnection() {
    Cancel();
    Join();
}

void RadioConnection::Start() {
    thread_ = std::thread([this] {
        runLogged("RadioConnect", [this] { Run(); });
        finished_.store(true);
    });
}

void RadioConnection::Cancel() {
    {
        std::lock_guard lock(shared_->mutex);
        shared_->cancelled = true;
    }
    shared_->changed.notify_all();
}

bool RadioConnection::Cancelled() const {
    std::lock_guard lock(shared_->mutex);
    return shared_->cancelled;
}

void RadioConnection::Join() {
    if (thread_.joinable())
        thread_.join();
}

std::optional<bool> RadioConnection::Report(std::function<bool()> handler) {
    const std::shared_ptr<Shared> s = shared_;
    std::uint64_t ticket;
    {
        std::lock_guard lock(s->mutex);
        if (s->cancelled)
            return std::nullopt;
        ticket = ++s->issued;
    }
    QMetaObject::invokeMethod(
        receiver_,
        [s, ticket, handler = std::move(handler)] {
            {
                std::lock_guard lock(s->mutex);
                if (s->cancelled)
                    return;
                s->started = ticket;
            }
            auto answer = [&s, ticket](bool value) {
                {
                    std::lock_guard lock(s->mutex);
                    s->answered = ticket;
                    s->answer = value;
                }
                s->changed.notify_all();
            };
            try {
                answer(handler());
            } catch (...) {
                answer(false);
                throw;
            }
        },
        Qt::QueuedConnection);
    // A cancel ends the wait, unless the handler has already begun: then it is let finish, so
    // nothing it uses goes away under it.
    std::unique_lock lock(s->mutex);
    s->changed.wait(lock,
                    [&] { return s->answered >= ticket || (s->cancelled && s->started < ticket); });
    if (s->answered >= ticket)
        return s->answer;
    return std::nullopt;
}

bool RadioConnection::ReportStatus(int code, const std::string& text, int number) {
    return Report([this, code, text, number] {
               reports_->RadioStatus(request_, code, text, number);
               return true;
           })
        .has_value();
}

void RadioConnection::DownloadProc(const void* buffer, std::uint32_t length, void*) {
    // Only the response lines count (a text with length 0); downloaded data and the end of the
    // download, which come on the network thread, are not looked at.
    RadioConnection* c = tlsConnection;
    if (!c || !buffer || length != 0)
        return;
    c->ReportStatus(kRadioStatusLine, StationText(static_cast<const char*>(buffer)));
}

void RadioConnection::Run() {
    if (!ReportStatus(kRadioConnecting, {}))
        return;
    tlsConnection = this;
    const OA_CHANNEL stream = OA_StreamCreateURL(url_.c_str(), 0, OA_STREAM_STATUS,
                                                 &RadioConnection::DownloadProc, nullptr);
    tlsConnection = nullptr;
    if (Cancelled()) {
        if (stream)
            OA_StreamFree(stream);
        return;
    }
    if (!stream) {
        ReportStatus(kRadioFailed, {});
        return;
    }

    // What the station said, copied while the stream is still this thread's alone.
    std::string_view block = HeaderBlock(OA_ChannelGetTags(stream, OA_TAG_ICY));
    if (block.empty())
        block = HeaderBlock(OA_ChannelGetTags(stream, OA_TAG_HTTP));
    const std::vector<StationHeader> headers = StationHeaders(block);
    std::optional<std::string> title;
    if (const char* meta = OA_ChannelGetTags(stream, OA_TAG_META))
        title = ReadStreamTitle(meta);

    // The hand-over: from here on the stream is the engine's (or freed by it when a newer
    // request came first). A report that never ran leaves the stream to this thread.
    const std::optional<bool> taken =
        Report([this, stream] { return reports_->RadioTakeOver(request_, stream); });
    if (!taken)
        OA_StreamFree(stream);
    if (!taken || !*taken)
        return;

    // Buffering: how much is downloaded ahead of the decoder, in percent of the whole file.
    // Streams without a length (live radio) skip it.
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(kBufferingLimitMs);
    for (;;) {
        const std::int64_t end = OA_StreamGetFilePosition(stream, OA_FILEPOS_END);
        const std::int64_t downloaded = OA_StreamGetFilePosition(stream, OA_FILEPOS_DOWNLOAD);
        const std::int64_t current = OA_StreamGetFilePosition(stream, OA_FILEPOS_CURRENT);
        if (end < 0 || downloaded < 0 || current < 0)
            break;
        const std::int64_t percent = end > 0 ? (downloaded - current) * 100 / end : 0;
        if (!ReportStatus(kRadioBuffering, {}, static_cast<int>(percent)))
            return;
        if (percent > 0 || downloaded >= end || std::chrono::steady_clock::now() >= deadline)
            break;
        std::unique_lock lock(shared_->mutex);
        if (shared_->changed.wait_for(lock, std::chrono::milliseconds(50),
                                      [this] { return shared_->cancelled; }))
            return;
    }

    for (const StationHeader& h : headers)
        if (!ReportStatus(h.code, StationText(h.text)))
            return;
    if (title && !ReportStatus(kRadioTitle, StationText(*title)))
        return;
    Report([this, stream] {
        reports_->RadioStart(request_, stream);
        return true;
    });
}

} // namespace orvel
