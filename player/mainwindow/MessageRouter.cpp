/*
 * Routes window messages to a MessageDispatcher that runs on the thread of a registered QObject
 * context. A map guarded by gMutex holds one registration per window handle. Send runs the
 * dispatcher directly when the caller is already on that thread. Otherwise Send queues the call
 * there and blocks on a PendingSend until the result comes back, while Post queues it without
 * waiting. Each registration gets a fresh id, so a queued call for a replaced or removed window
 * finds no dispatcher and answers 0. The C exports hand plug-in calls to Send and Post.
 */
#include "mainwindow/MessageRouter.h"

#include "app/CrashLog.h"

#include <algorithm>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <QObject>
#include <QThread>
#include <vector>

namespace orvel::messages {
namespace {

// A send from another thread, waiting for its result.
struct PendingSend {
    std::mutex mutex;
    std::condition_variable done;
    // The predicate on `finished` covers spurious wakeups, and it also covers a Finish that runs
    // before Wait starts.
    bool finished = false;
    std::intptr_t result = 0;

    void Finish(std::intptr_t value) {
        {
            std::lock_guard lock(mutex);
            finished = true;
            result = value;
        }
        // Waiters are woken after the lock is released, so they do not wake only to block on it.
        done.notify_all();
    }
    std::intptr_t Wait() {
        std::unique_lock lock(mutex);
        done.wait(lock, [this] { return finished; });
        return result;
    }
};

struct Registration {
    MessageDispatcher* dispatcher = nullptr;
    QObject* context = nullptr;
    std::uint64_t id = 0; // tells a new registration of the same handle from the old one
    // These are sends that are queued but not yet answered, kept so that Unregister can release
    // them with 0.
    std::vector<std::shared_ptr<PendingSend>> waiting;
};

std::mutex gMutex;
std::map<void*, Registration> gWindows;
std::uint64_t gNextId = 1;

// Runs one message on the user-interface thread. Nothing escapes: an error is logged and the
// message answers 0.
std::intptr_t RunOn(MessageDispatcher* dispatcher, std::uint32_t message, std::uintptr_t wparam,
                    std::intptr_t lparam, MessageSource source) noexcept {
    try {
        return dispatcher->Dispatch(message, wparam, lparam, source);
    } catch (...) {
        logCurrentException("TPlayerMain");
        return 0;
    }
}

// The dispatcher of `window` if it is still the registration `id`.
MessageDispatcher* Current(void* window, std::uint64_t id) {
    std::lock_guard lock(gMutex);
    const auto it = gWindows.find(window);
    // A matching handle with a different id belongs to a newer registration, so the call is
    // dropped.
    return it != gWindows.end() && it->second.id == id ? it->second.dispatcher : nullptr;
}

void Forget(void* window, std::uint64_t id, const std::shared_ptr<PendingSend>& pending) {
    std::lock_guard lock(gMutex);
    const auto it = gWindows.find(window);
    if (it == gWindows.end() || it->second.id != id)
        return;
    auto& waiting = it->second.waiting;
    waiting.erase(std::remove(waiting.begin(), waiting.end(), pending), waiting.end());
}

// Queues the message for the user-interface thread; `pending` (optional) gets the result.
// Called with gMutex held, so the context cannot go away meanwhile.
void Queue(void* window, const Registration& r, std::uint32_t message, std::uintptr_t wparam,
           std::intptr_t lparam, MessageSource source, std::shared_ptr<PendingSend> pending) {
    const std::uint64_t id = r.id;
    // The functor runs later, through the context's event loop. It captures everything by value,
    // and the shared_ptr keeps the PendingSend alive even after its sender returns.
    QMetaObject::invokeMethod(
        r.context,
        [window, id, message, wparam, lparam, source, pending] {
            // The window is looked up again when the call runs, because it may have been
            // unregistered or registered again since it was queued.
            MessageDispatcher* dispatcher = Current(window, id);
            const std::intptr_t result =
                dispatcher ? RunOn(dispatcher, message, wparam, lparam, source) : 0;
            if (pending) {
                // The send is removed from the waiting list before it is answered. If Unregister
                // already answered it with 0, neither step changes what the sender sees.
                Forget(window, id, pending);
                pending->Finish(result);
            }
        },
        Qt::QueuedConnection);
}

} // namespace

void Register(void* window, MessageDispatcher* dispatcher, QObject* context) {
    if (!window || !dispatcher || !context)
        return;
    // Registering a handle again first releases the senders that wait on the old registration.
    Unregister(window);
    std::lock_guard lock(gMutex);
    Registration& r = gWindows[window];
    r.dispatcher = dispatcher;
    r.context = context;
    // The new id makes calls queued for the old registration answer 0.
    r.id = gNextId++;
}

void Unregister(void* window) {
    std::vector<std::shared_ptr<PendingSend>> waiting;
    {
        std::lock_guard lock(gMutex);
        const auto it = gWindows.find(window);
        if (it == gWindows.end())
            return;
        // The waiting sends are moved out and finished after the unlock, so woken threads do not
        // find gMutex held.
        waiting = std::move(it->second.waiting);
        gWindows.erase(it);
    }
    for (const auto& pending : waiting)
        pending->Finish(0);
}

std::intptr_t Send(void* window, std::uint32_t message, std::uintptr_t wparam, std::intptr_t lparam,
                   MessageSource source) {
    std::shared_ptr<PendingSend> pending;
    {
        std::unique_lock lock(gMutex);
        const auto it = gWindows.find(window);
        // An unknown window answers 0.
        if (it == gWindows.end())
            return 0;
        Registration& r = it->second;
        // A send from the dispatcher's own thread cannot wait on that thread's event queue,
        // because it would wait forever. So it runs inline.
        if (QThread::currentThread() == r.context->thread()) {
            MessageDispatcher* dispatcher = r.dispatcher;
            lock.unlock(); // the handler may send messages itself
            return RunOn(dispatcher, message, wparam, lparam, source);
        }
        pending = std::make_shared<PendingSend>();
        // The send is listed before it is queued, so an Unregister that runs in between still
        // releases it.
        r.waiting.push_back(pending);
        Queue(window, r, message, wparam, lparam, source, pending);
    }
    // The wait happens outside gMutex, because the queued call needs the lock in Current and
    // Forget.
    return pending->Wait();
}

bool Post(void* window, std::uint32_t message, std::uintptr_t wparam, std::intptr_t lparam,
          MessageSource source) {
    std::lock_guard lock(gMutex);
    const auto it = gWindows.find(window);
    if (it == gWindows.end())
        return false;
    // A post has no PendingSend, so its result is dropped.
    Queue(window, it->second, message, wparam, lparam, source, nullptr);
    return true;
}

} // namespace orvel::messages

// ---- the program's exports for in-process plug-ins ----

extern "C" __attribute__((visibility("default"), used)) intptr_t
orvel_SendMessage(void* window, uint32_t message, uintptr_t wparam, intptr_t lparam) {
    // No exception may cross the C boundary into plug-in code. A failure answers 0.
    try {
        return orvel::messages::Send(window, message, wparam, lparam, orvel::MessageSource::PlugIn);
    } catch (...) {
        orvel::logCurrentException("orvel_SendMessage");
        return 0;
    }
}

extern "C" __attribute__((visibility("default"), used)) int
orvel_PostMessage(void* window, uint32_t message, uintptr_t wparam, intptr_t lparam) {
    try {
        // The answer is 1 when the message was queued, and 0 for an unknown window or an error.
        return orvel::messages::Post(window, message, wparam, lparam, orvel::MessageSource::PlugIn)
                   ? 1
                   : 0;
    } catch (...) {
        orvel::logCurrentException("orvel_PostMessage");
        return 0;
    }
}
