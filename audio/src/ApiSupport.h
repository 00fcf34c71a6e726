#pragma once
// Shared by the files of the C API: exceptions stop at the C boundary, handle look-ups, results.
#include "Core.h"

#include <new>

namespace orvel::audio {

template <class T, class F> T guarded(T onError, F&& f) {
    try {
        return f();
    } catch (const std::bad_alloc&) {
        return failWith(OA_ERROR_MEM, onError);
    } catch (...) {
        return failWith(OA_ERROR_UNKNOWN, onError);
    }
}

// Runs `f` with the channel of `handle` (OA_ERROR_HANDLE and `onError` when there is none).
template <class T, class F> T withChannel(uint32_t handle, T onError, F&& f) {
    return guarded<T>(onError, [&]() -> T {
        auto ch = Core::get().findOrFail(handle);
        if (!ch)
            return onError;
        return f(ch);
    });
}

template <class T> T ok(T v) {
    setError(OA_OK);
    return v;
}

} // namespace orvel::audio
