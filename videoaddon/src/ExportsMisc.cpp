// The C exports for settings, decoder plug-ins, DVD navigation, transcoding and capture.
#include "DecoderPlugins.h"
#include "EncodeJob.h"
#include "Settings.h"
#include "Streams.h"

#include <mutex>

using namespace orvel::vexom;

namespace {

// Encoders and recordings: 21 slots, handles 1..21.
std::mutex encodeMutex;
// Slot i holds handle i+1; every access goes through encodeMutex.
std::unique_ptr<EncodeJob> encoders[VEXOM_MAX_ENCODERS];

// Returns the 1-based handle of the first free slot, or 0 for a null job or a full table. In that
// case, the job is destroyed on return, which stops a started recording.
int addJob(std::unique_ptr<EncodeJob> job) {
    if (!job)
        return 0;
    std::lock_guard<std::mutex> lock(encodeMutex);
    for (int i = 0; i < VEXOM_MAX_ENCODERS; ++i) {
        if (!encoders[i]) {
            encoders[i] = std::move(job);
            return i + 1;
        }
    }
    return 0;
}

// The caller must hold encodeMutex. An out-of-range handle or an empty slot gives nullptr.
EncodeJob* job(int handle) {
    if (handle < 1 || handle > VEXOM_MAX_ENCODERS)
        return nullptr;
    return encoders[handle - 1].get();
}

} // namespace

extern "C" {

VEXOM_API VEXOM_BOOL VEXOM_SetConfig(int option, intptr_t value) {
    // Unknown options are ignored, and every call returns 1.
    switch (option) {
    case VEXOM_CONFIG_RENDERER:
        settings().mode.store(rendererModeFor(value));
        break;
    case VEXOM_CONFIG_DEFAULT_WINDOW:
        setDefaultWindow(reinterpret_cast<void*>(value));
        break;
    case VEXOM_CONFIG_VIDEO_OUTPUT:
        settings().videoOutput.store(value != 0);
        break;
    default:
        break;
    }
    return 1;
}

VEXOM_API int VEXOM_ErrorGetCode(void) {
    return lastError();
}

VEXOM_API VEXOM_BOOL VEXOM_LoadPlugin(const char* file, uint32_t clsid1, uint32_t clsid2,
                                      uint32_t clsid3, uint32_t clsid4, const wchar_t* name) {
    // The four parts are passed in argument order.
    const uint32_t clsid[4] = {clsid1, clsid2, clsid3, clsid4};
    try {
        return loadDecoderPlugin(file, clsid, name) ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

VEXOM_API VEXOM_BOOL VEXOM_LoadPluginVB(const char* file) {
    return VEXOM_LoadPlugin(file, 0, 0, 0, 0, nullptr);
}

VEXOM_API VEXOM_BOOL VEXOM_DVDSetOption(VEXOM_HANDLE handle, int option) {
    auto g = StreamTable::get().find(handle);
    if (!g) {
        setError(VEXOM_ERROR_HANDLE);
        return 0;
    }
    // The error code for each option is chosen first. An unknown option returns 0 without setting
    // an error.
    int failure = 0;
    switch (option) {
    case VEXOM_DVD_TITLEMENU:
        failure = VEXOM_ERROR_DVD_TITLEMENU;
        break;
    case VEXOM_DVD_ROOTMENU:
        failure = VEXOM_ERROR_DVD_ROOTMENU;
        break;
    case VEXOM_DVD_NEXTCHAPTER:
        failure = VEXOM_ERROR_DVD_NEXT;
        break;
    case VEXOM_DVD_PREVCHAPTER:
        failure = VEXOM_ERROR_DVD_PREV;
        break;
    default:
        return 0;
    }
    if (!g->isDvd())
        return 0;
    const bool ok = g->dvdCommand(option);
    setError(ok ? VEXOM_OK : failure);
    return ok ? 1 : 0;
}

VEXOM_API VEXOM_BOOL VEXOM_DVDGetLocation(VEXOM_HANDLE handle, VEXOM_DVDLOCATION* location) {
    auto g = StreamTable::get().find(handle);
    if (!g) {
        setError(VEXOM_ERROR_HANDLE);
        return 0;
    }
    if (!g->isDvd() || !location)
        return 0;
    *location = g->dvdLocation();
    return 1;
}

VEXOM_API int VEXOM_Encode_GetCodecs(int kind, VEXOM_CODECPROC proc) {
    // Unknown kinds give -1. A null proc still returns the count.
    if (kind != VEXOM_CODECS_VIDEO && kind != VEXOM_CODECS_AUDIO)
        return -1;
    const auto& names = encoderNames(kind == VEXOM_CODECS_VIDEO);
    if (proc)
        for (const auto& n : names)
            proc(n.c_str());
    return static_cast<int>(names.size());
}

VEXOM_API int VEXOM_Encode_GetProfiles(VEXOM_DEVICEPROC proc, void* user) {
    const auto profiles = audioProfiles();
    if (proc)
        for (const auto& p : profiles)
            proc(p.c_str(), user);
    return static_cast<int>(profiles.size());
}

// Unknown kinds give -1; the devices are listed before proc is called for each.
VEXOM_API int VEXOM_Record_GetDevices(int kind, VEXOM_DEVICEPROC proc, void* user) {
    if (kind != VEXOM_DEVICES_AUDIO && kind != VEXOM_DEVICES_VIDEO)
        return -1;
    const auto devices = captureDevices(kind == VEXOM_DEVICES_VIDEO);
    if (proc)
        for (const auto& d : devices)
            proc(d.c_str(), user);
    return static_cast<int>(devices.size());
}

// A transcode job is stored unstarted; VEXOM_Encode_Start must be called on its handle.
VEXOM_API int VEXOM_Encode_StreamCreate(const char* source, const char* target) {
    try {
        return addJob(EncodeJob::transcode(source ? source : "", target ? target : ""));
    } catch (...) {
        return 0;
    }
}

VEXOM_API VEXOM_BOOL VEXOM_Encode_SetEncoder(int encoder, int which, int index) {
    // Holding the mutex across the call keeps VEXOM_Encode_Stop from freeing the job meanwhile.
    std::lock_guard<std::mutex> lock(encodeMutex);
    EncodeJob* j = job(encoder);
    return j && j->setEncoder(which, index) ? 1 : 0;
}

VEXOM_API VEXOM_BOOL VEXOM_Encode_Start(int encoder) {
    std::lock_guard<std::mutex> lock(encodeMutex);
    EncodeJob* j = job(encoder);
    return j && j->start() ? 1 : 0;
}

VEXOM_API int VEXOM_Encode_GetPosition(int encoder) {
    std::lock_guard<std::mutex> lock(encodeMutex);
    EncodeJob* j = job(encoder);
    // An unknown handle gives -1.
    return j ? j->position() : -1;
}

VEXOM_API VEXOM_BOOL VEXOM_Encode_Stop(int encoder) {
    std::unique_ptr<EncodeJob> j;
    {
        std::lock_guard<std::mutex> lock(encodeMutex);
        if (encoder < 1 || encoder > VEXOM_MAX_ENCODERS)
            return 0;
        // The slot is emptied under the lock, but stop() runs outside it, since joining threads
        // may block. The job is freed when j goes out of scope, whatever stop() returns.
        j = std::move(encoders[encoder - 1]);
    }
    try {
        return j && j->stop() ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

VEXOM_API int VEXOM_RecordStart(const char* videoDevice, const char* audioDevice,
                                const char* target) {
    try {
        auto j = EncodeJob::record(videoDevice ? videoDevice : "", audioDevice ? audioDevice : "",
                                   target ? target : "");
        // The recording starts before a slot is taken; with a full table, addJob drops it, and its
        // destructor stops it and deletes the temporary file.
        if (!j || !j->start())
            return 0;
        return addJob(std::move(j));
    } catch (...) {
        return 0;
    }
}

} // extern "C"
