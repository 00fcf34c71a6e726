// Lists of what transcoding and capture can use: FFmpeg's encoders and the capture devices of
// FFmpeg's input devices (libavdevice, loaded the first time it is needed).
#include "EncodeJob.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavdevice/avdevice.h>
#include <libavformat/avformat.h>
#include <libavutil/samplefmt.h>
}

#include <algorithm>
#include <cstdlib>
#include <dirent.h>
#include <dlfcn.h>
#include <mutex>
#include <sys/stat.h>

namespace orvel::vexom {

namespace {
using ListSources = int (*)(const AVInputFormat*, const char*, AVDictionary*, AVDeviceInfoList**);
using FreeList = void (*)(AVDeviceInfoList**);
// Set by loadDevices from libavdevice's symbols; null when the library or a symbol is missing, and
// captureDevices then skips the listing that needs them.
ListSources listSources = nullptr;
FreeList freeList = nullptr;
} // namespace

// libavdevice brings some fifty libraries (X11, PulseAudio, JACK, ...) that playing a video never
// needs, so it is opened only for capture.
bool loadDevices() {
    // call_once runs the load a single time even with concurrent callers; a failed load is not
    // retried, and every later call returns the same result.
    static std::once_flag once;
    static bool ready = false;
    std::call_once(once, [] {
        // The library name carries the major version the code was built against, so a library of
        // another major version is not picked up.
        const std::string name = "libavdevice.so." + std::to_string(LIBAVDEVICE_VERSION_MAJOR);
        void* lib = dlopen(name.c_str(), RTLD_NOW | RTLD_LOCAL); // kept for the process's life
        auto* registerAll =
            lib ? reinterpret_cast<void (*)()>(dlsym(lib, "avdevice_register_all")) : nullptr;
        // The library counts as ready only if it exports avdevice_register_all; the two listing
        // functions may still be null.
        if (registerAll) {
            registerAll();
            listSources = reinterpret_cast<ListSources>(dlsym(lib, "avdevice_list_input_sources"));
            freeList = reinterpret_cast<FreeList>(dlsym(lib, "avdevice_free_list_devices"));
            ready = true;
        }
    });
    return ready;
}

const std::vector<std::string>& encoderNames(bool video) {
    // Built on first use, with thread-safe static initialisation, by walking every codec and
    // splitting the encoders into video and audio; other media types are dropped.
    static const auto lists = [] {
        std::pair<std::vector<std::string>, std::vector<std::string>> l;
        void* it = nullptr;
        while (const AVCodec* c = av_codec_iterate(&it)) {
            if (!av_codec_is_encoder(c))
                continue;
            if (c->type == AVMEDIA_TYPE_VIDEO)
                l.first.emplace_back(c->name);
            else if (c->type == AVMEDIA_TYPE_AUDIO)
                l.second.emplace_back(c->name);
        }
        return l;
    }();
    return video ? lists.first : lists.second;
}

std::vector<std::string> audioProfiles() {
    std::vector<std::string> out;
    // Each audio encoder gives one entry per sample format it lists, as "name format", so an
    // encoder with two formats gives two entries; encoders without a format list give none.
    for (const std::string& name : encoderNames(false)) {
        const AVCodec* c = avcodec_find_encoder_by_name(name.c_str());
        if (!c || !c->sample_fmts)
            continue;
        for (const AVSampleFormat* f = c->sample_fmts; *f != AV_SAMPLE_FMT_NONE; ++f)
            out.push_back(name + " " + av_get_sample_fmt_name(*f));
    }
    return out;
}

std::vector<std::string> captureDevices(bool video) {
    std::vector<std::string> out;
    if (!loadDevices())
        return out;
    if (video) {
        // x11grab is offered only when DISPLAY is set and not empty, as "x11grab:" followed by its
        // value.
        const char* display = std::getenv("DISPLAY");
        if (display && *display && av_find_input_format("x11grab"))
            out.push_back(std::string("x11grab:") + display);
        if (av_find_input_format("video4linux2")) {
            std::vector<std::string> nodes;
            if (DIR* d = opendir("/dev")) {
                while (dirent* e = readdir(d)) {
                    const std::string n = e->d_name;
                    struct stat st {};
                    // Only character devices in /dev whose names begin with "video" are kept;
                    // sorting makes the order independent of readdir.
                    if (n.rfind("video", 0) == 0 && stat(("/dev/" + n).c_str(), &st) == 0 &&
                        S_ISCHR(st.st_mode))
                        nodes.push_back("v4l2:/dev/" + n);
                }
                closedir(d);
            }
            std::sort(nodes.begin(), nodes.end());
            out.insert(out.end(), nodes.begin(), nodes.end());
        }
        return out;
    }
    if (const AVInputFormat* pulse = av_find_input_format("pulse"); pulse && listSources) {
        AVDeviceInfoList* list = nullptr;
        // Pulse sources are listed through the dynamically loaded function; a failed listing adds
        // nothing, but whatever list was returned is still freed.
        if (listSources(pulse, nullptr, nullptr, &list) >= 0 && list) {
            for (int i = 0; i < list->nb_devices; ++i)
                if (list->devices[i] && list->devices[i]->device_name)
                    out.push_back(std::string("pulse:") + list->devices[i]->device_name);
        }
        if (freeList)
            freeList(&list);
    }
    // ALSA is offered only as its default device, without listing.
    if (av_find_input_format("alsa"))
        out.push_back("alsa:default");
    return out;
}

} // namespace orvel::vexom
