/*
 * Keeps a process-wide table of decoder plug-in rows read from shared libraries. loadDecoderPlugin
 * opens a library and builds its rows, either one row from the given class id through
 * DllGetClassObject or one row per entry of the block VEXOM_PlgSDK returns. The rows are appended
 * under tableMutex only if all of them fit. decoderPlugins returns a copy under the same lock.
 */
#include "DecoderPlugins.h"

#include <cstring>
#include <dlfcn.h>
#include <mutex>

namespace orvel::vexom {

namespace {
std::mutex tableMutex;
std::vector<PluginRow> table;
} // namespace

bool loadDecoderPlugin(const char* file, const uint32_t clsid[4], const wchar_t* name) {
    if (!file || !*file)
        return false;
    void* module = dlopen(file, RTLD_NOW | RTLD_LOCAL);
    if (!module)
        return false;
    std::vector<PluginRow> rows;
    // A nonzero first word of the class id selects the single-entry path; zero asks the library
    // for its own list of entries.
    if (clsid[0] != 0) {
        auto entry = reinterpret_cast<VEXOM_CLASSOBJECTPROC>(dlsym(module, "DllGetClassObject"));
        if (entry) {
            PluginRow r;
            r.module = module;
            r.entry = entry;
            std::memcpy(r.clsid.data(), clsid, 16);
            r.name = name ? name : L"";
            r.file = file;
            rows.push_back(std::move(r));
        }
    } else if (auto sdk = reinterpret_cast<VEXOM_PLGSDKPROC>(dlsym(module, "VEXOM_PlgSDK"))) {
        const VEXOM_PLGSDK* block = sdk();
        // The count comes from outside code: never read past the block's own entries.
        if (block && block->count > 0 && block->count <= VEXOM_MAX_PLUGINS) {
            for (int32_t i = 0; i < block->count; ++i) {
                const VEXOM_PLGENTRY& e = block->entries[i];
                if (!e.getClassObject)
                    continue;
                PluginRow r;
                r.module = module;
                r.entry = e.getClassObject;
                std::memcpy(r.clsid.data(), e.clsid, 16);
                r.name = e.name ? e.name : L"";
                r.file = file;
                rows.push_back(std::move(r));
            }
        }
    }
    std::lock_guard<std::mutex> lock(tableMutex);
    // All or nothing: when nothing was found or the rows would overflow the limit, nothing is
    // added and the library is closed, so no row refers to a closed module.
    if (rows.empty() || table.size() + rows.size() > VEXOM_MAX_PLUGINS) {
        dlclose(module);
        return false;
    }
    table.insert(table.end(), rows.begin(), rows.end());
    return true;
}

std::vector<PluginRow> decoderPlugins() {
    std::lock_guard<std::mutex> lock(tableMutex);
    // Returns a copy, so callers can walk the rows without holding the lock.
    return table;
}

} // namespace orvel::vexom
