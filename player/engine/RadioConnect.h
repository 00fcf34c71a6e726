#pragma once
// RadioConnect: one connection to an internet radio station, on a thread of its own. It opens
// the stream, reports each step to the user-interface thread and waits until the report has been
// handled there (the radio status message), hands the stream over and asks for it to be started.
//
// A report is a queued call to the receiver; the worker then waits for it. Cancel() (UI thread)
// ends that wait at once, so the user-interface thread never has to run events for a worker it
// is waiting for: a newer request, Stop or shutdown cancels the connection and goes on. A report
// that was cancelled before it ran is dropped when it comes; a cancelled worker frees the stream
// it still holds and ends.
#include "orvel/audio.h"

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

class QObject;

namespace orvel {

// What the connection reports; every call runs on the user-interface thread while the worker
// waits. `request` is the number of the play request that started the connection.
class RadioReports {
public:
    virtual ~RadioReports() = default;
    // Status codes of RadioStatusCode: `text` for 3, 4, 7 and 8, `number` for 2.
    virtual void RadioStatus(std::uint64_t request, int code, const std::string& text,
                             int number) = 0;
    // The stream is open: true when it became the current stream; false when the request is
    // no longer the newest, in which case the handler freed it.
    virtual bool RadioTakeOver(std::uint64_t request, OA_CHANNEL stream) = 0;
    // Headers and title are reported: attach the sound processing and start the stream.
    virtual void RadioStart(std::uint64_t request, OA_CHANNEL stream) = 0;
};

class RadioConnection {
public:
    // `receiver` lives on the user-interface thread and outlives the connection; `reports` is
    // called there.
    RadioConnection(std::string url, std::uint64_t request, QObject* receiver,
                    RadioReports* reports);
    ~RadioConnection(); // cancels and waits for the thread
    RadioConnection(const RadioConnection&) = delete;
    RadioConnection& operator=(const RadioConnection&) = delete;

    void Start();
    // UI thread: no further report is handled; a waiting worker goes on at once.
    void Cancel();
    bool Cancelled() const;
    // True once the thread has ended (it can then be joined without waiting).
    bool Finished() const { return finished_.load(); }
    void Join();
    std::uint64_t Request() const { return request_; }
    const std::string& Url() const { return url_; }

    // The longest the buffering reports go on before the stream is started anyway.
    static constexpr int kBufferingLimitMs = 10000;

private:
    void Run();
    // Queues `handler` on the receiver and waits until it ran or the connection was cancelled
    // before it began. Returns the handler's answer; nothing when it never ran (and never will).
    std::optional<bool> Report(std::function<bool()> handler);
    bool ReportStatus(int code, const std::string& text, int number = 0);
    static void DownloadProc(const void* buffer, std::uint32_t length, void* user);

    struct Shared; // the wait and the cancel flag, shared with queued reports
    const std::string url_;
    const std::uint64_t request_;
    QObject* receiver_;
    RadioReports* reports_;
    std::shared_ptr<Shared> shared_;
    std::thread thread_;
    std::atomic<bool> finished_{false};
};

} // namespace orvel
