// The audio library's face of the add-on: OA_AddonQuery, which the library calls when it loads
// core/libvexom.so, and the older entry BASSplugin. A file the library opens that holds a picture
// is offered here first; the stream is made exactly as VEXOM_StreamCreateFile makes it.
#include "Host.h"
#include "Settings.h"
#include "Streams.h"

using namespace orvel::vexom;

namespace {

const OA_PLUGINFORM kFormats[] = {{VEXOM_CTYPE, VEXOM_FORMAT_NAME, VEXOM_FORMAT_EXTS}};

// Thread: the thread calling OA_StreamCreateFile; blocks while the file is opened.
OA_CHANNEL streamCreate(OA_ADDON_FILE* file, uint32_t flags) {
    const OA_ADDON_HOST* h = host();
    const char* name = h ? h->fileName(file) : nullptr;
    if (!name)
        return 0;
    const OA_CHANNEL handle = VEXOM_StreamCreateFile(name, flags & ~VEXOM_UNICODE);
    if (handle)
        h->closeFile(file); // the pipeline reads the file itself
    return handle;
}

// Called once before the library unloads this add-on: every stream goes first.
void unload() {
    VEXOM_Free();
}

const OA_ADDON kAddon = {OA_ADDON_ABI_VERSION, {0x02040100u, 1, kFormats}, streamCreate, unload};

} // namespace

extern "C" {

VEXOM_API const OA_ADDON* OA_AddonQuery(const OA_ADDON_HOST* h) {
    return acceptHost(h) ? &kAddon : nullptr;
}

VEXOM_API const void* BASSplugin(uint32_t face) {
    switch (face) {
    case 0:
        return &kAddon.info;
    case 1:
        return reinterpret_cast<const void*>(&streamCreate);
    default:
        return nullptr;
    }
}

} // extern "C"
