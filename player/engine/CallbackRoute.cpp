#include "engine/CallbackRoute.h"

#include <mutex>
#include <QObject>
#include <unordered_map>

namespace orvel {
namespace {

struct Routes {
    std::mutex mutex;
    struct Route {
        QObject* receiver;
        void* target;
    };
    std::unordered_map<std::uint64_t, Route> receivers;
    std::uint64_t next = 1;
};

// Never destroyed: library threads may call back while the process exits.
Routes& routes() {
    static Routes* r = new Routes();
    return *r;
}

} // namespace

CallbackRoute::CallbackRoute(QObject* receiver, void* target) {
    Routes& r = routes();
    std::lock_guard lock(r.mutex);
    id_ = r.next++;
    r.receivers.emplace(id_, Routes::Route{receiver, target});
}

CallbackRoute::~CallbackRoute() {
    Routes& r = routes();
    std::lock_guard lock(r.mutex);
    r.receivers.erase(id_);
}

bool CallbackRoute::Post(void* user, std::function<void(void* target)> work) {
    Routes& r = routes();
    // Posting under the lock: the receiver cannot go away while the call is queued. Events
    // queued for a receiver that is destroyed later are dropped by Qt.
    std::lock_guard lock(r.mutex);
    const auto it =
        r.receivers.find(static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(user)));
    if (it == r.receivers.end())
        return false;
    QMetaObject::invokeMethod(
        it->second.receiver, [target = it->second.target, work = std::move(work)] { work(target); },
        Qt::QueuedConnection);
    return true;
}

} // namespace orvel
