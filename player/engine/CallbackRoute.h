#pragma once
// How the audio library's callbacks reach the user-interface thread. A callback gets a route's
// user pointer (a number, never an address), and posts its work through it as a queued call to
// the route's receiver, carrying copies. Once the route is destroyed, callbacks that still come
// (the library may be calling one at that moment) find it gone and post nothing.
#include <cstdint>
#include <functional>

class QObject;

namespace orvel {

class CallbackRoute {
public:
    // UI thread: routes to `receiver`, which lives on the UI thread and outlives the route; the
    // work posted gets `target`.
    CallbackRoute(QObject* receiver, void* target);
    ~CallbackRoute();
    CallbackRoute(const CallbackRoute&) = delete;
    CallbackRoute& operator=(const CallbackRoute&) = delete;

    // The user pointer to give the library with each callback.
    void* UserData() const { return reinterpret_cast<void*>(static_cast<std::uintptr_t>(id_)); }

    // Any thread: queues `work` on the receiver's thread, where it runs with the route's target
    // (unless the receiver is gone by then). False when the route is gone.
    static bool Post(void* user, std::function<void(void* target)> work);

private:
    std::uint64_t id_;
};

} // namespace orvel
