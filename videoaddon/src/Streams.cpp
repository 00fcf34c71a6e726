/*
 * Connects graphs to the audio library's add-on interface and keeps the table of live streams.
 * makeStream checks for a host and a free slot, builds the graph through the caller's callback,
 * has the graph make its output channel with kFunctions and a heap ChannelRef, then publishes the
 * graph in the table. The library calls the fb* functions with that ChannelRef; they forward to
 * the graph and report errors through the host, and fbFree removes the graph from the table and
 * shuts it down. One mutex guards the table, and slots are scanned lowest first.
 */
#include "Streams.h"

#include "Host.h"

#include <QApplication>
#include <QThread>

extern "C" {
#include <libavutil/log.h>
}

#include <cwchar>

namespace orvel::vexom {

namespace {

// What the audio library holds for each output channel: the graph it belongs to.
struct ChannelRef {
    // Holding a shared_ptr keeps the graph alive while the library still holds the channel, even
    // after the graph has left the table.
    std::shared_ptr<Graph> graph;
};

Graph& graphOf(void* inst) {
    return *static_cast<ChannelRef*>(inst)->graph;
}

// These are the audio library's error codes, set through the host, apart from this add-on's own
// setError.
void setLibraryError(int code) {
    if (const OA_ADDON_HOST* h = host())
        h->setError(code);
}

// Called by the library when the channel is freed: it clears the table slot, shuts the graph down
// and releases the ChannelRef's hold on it.
void fbFree(void* inst) {
    auto* ref = static_cast<ChannelRef*>(inst);
    StreamTable::get().remove(ref->graph.get());
    ref->graph->shutdown(false);
    delete ref;
}

int64_t fbLength(void* inst, uint32_t mode) {
    // Only byte positions are supported; any other mode fails with OA_ERROR_NOTAVAIL.
    if (mode != OA_POS_BYTE) {
        setLibraryError(OA_ERROR_NOTAVAIL);
        return -1;
    }
    setLibraryError(OA_OK);
    return graphOf(inst).lengthBytes();
}

int64_t fbPosition(void* inst, int64_t pos, uint32_t mode) {
    if (mode != OA_POS_BYTE) {
        setLibraryError(OA_ERROR_NOTAVAIL);
        return -1;
    }
    return graphOf(inst).positionBytes(pos);
}

// Only the channel type is filled in; the other fields of info are left as they were.
void fbInfo(void*, OA_CHANNELINFO* info) {
    info->ctype = VEXOM_CTYPE;
}

OA_BOOL fbCanSeek(void* inst, int64_t pos, uint32_t mode) {
    if (mode != OA_POS_BYTE) {
        setLibraryError(OA_ERROR_NOTAVAIL);
        return 0;
    }
    if (!graphOf(inst).canSeekTo(pos)) {
        setLibraryError(OA_ERROR_POSITION);
        return 0;
    }
    return 1;
}

int64_t fbSeek(void* inst, int64_t pos, uint32_t mode) {
    if (mode != OA_POS_BYTE) {
        setLibraryError(OA_ERROR_NOTAVAIL);
        return -1;
    }
    const int64_t r = graphOf(inst).seekTo(pos);
    if (r < 0)
        setLibraryError(OA_ERROR_POSITION);
    return r;
}

// The first member gives the block's size.
const OA_ADDON_FUNCTIONS kFunctions = {
    sizeof(OA_ADDON_FUNCTIONS), fbFree, fbLength, fbPosition, fbInfo, fbCanSeek, fbSeek};

// UTF-32 (wchar_t on Linux) to UTF-8; unpaired or invalid values become U+FFFD.
std::string utf8(const wchar_t* w) {
    std::string out;
    // Walks to the terminating zero; each code point becomes one to four bytes, e.g. U+00E9 gives
    // C3 A9 and U+20AC gives E2 82 AC.
    for (; *w; ++w) {
        uint32_t c = static_cast<uint32_t>(*w);
        if (c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
            c = 0xFFFD;
        if (c < 0x80) {
            out += static_cast<char>(c);
        } else if (c < 0x800) {
            out += static_cast<char>(0xC0 | (c >> 6));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += static_cast<char>(0xE0 | (c >> 12));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (c >> 18));
            out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (c & 0x3F));
        }
    }
    return out;
}

} // namespace

StreamTable& StreamTable::get() {
    static StreamTable t;
    return t;
}

std::shared_ptr<Graph> StreamTable::find(uint32_t handle) {
    std::lock_guard<std::mutex> lock(m_);
    // Handle 0 is makeStream's failure value, so it never names a stream.
    if (handle == 0)
        return nullptr;
    for (auto& g : slots_)
        if (g && g->handle() == handle)
            return g;
    return nullptr;
}

std::vector<std::shared_ptr<Graph>> StreamTable::findAll(uint32_t handle) {
    std::lock_guard<std::mutex> lock(m_);
    std::vector<std::shared_ptr<Graph>> all;
    for (auto& g : slots_)
        if (handle && g && g->handle() == handle)
            all.push_back(g);
    return all;
}

// Only a snapshot: a slot that is free now may be taken before insert, so insert can still fail.
bool StreamTable::reserveCheck() const {
    std::lock_guard<std::mutex> lock(m_);
    for (const auto& g : slots_)
        if (!g)
            return true;
    return false;
}

bool StreamTable::insert(std::shared_ptr<Graph> graph) {
    std::lock_guard<std::mutex> lock(m_);
    for (auto& g : slots_) {
        if (!g) {
            g = std::move(graph);
            return true;
        }
    }
    return false;
}

std::shared_ptr<Graph> StreamTable::take(uint32_t handle) {
    std::lock_guard<std::mutex> lock(m_);
    if (handle == 0)
        return nullptr;
    for (auto& g : slots_) {
        if (g && g->handle() == handle) {
            // The slot is emptied under the lock, so a concurrent find cannot return the graph
            // once it is taken.
            auto out = std::move(g);
            g.reset();
            return out;
        }
    }
    return nullptr;
}

void StreamTable::remove(const Graph* graph) {
    std::lock_guard<std::mutex> lock(m_);
    // Compares pointers and clears every slot holding that graph; a graph not in the table changes
    // nothing.
    for (auto& g : slots_)
        if (g.get() == graph)
            g.reset();
}

std::vector<std::shared_ptr<Graph>> StreamTable::takeAll() {
    std::lock_guard<std::mutex> lock(m_);
    std::vector<std::shared_ptr<Graph>> all;
    for (auto& g : slots_) {
        if (g)
            all.push_back(std::move(g));
        g.reset();
    }
    return all;
}

uint32_t makeStream(uint32_t flags, const std::function<bool(Graph&, int&)>& build) {
    // Sets FFmpeg's process-wide log level before any stream is made.
    av_log_set_level(AV_LOG_QUIET); // a library does not print
    // Fails early, building nothing, when no host is set or all slots are full.
    if (!host() || !StreamTable::get().reserveCheck()) {
        setError(VEXOM_ERROR_OPEN);
        return 0;
    }
    // VEXOM_UNICODE only says how the file name was passed, so it is removed before the graph sees
    // the flags.
    auto graph = Graph::create(flags & ~VEXOM_UNICODE);
    // The code reported when build fails without setting one of its own.
    int error = VEXOM_ERROR_OPEN;
    if (!build(*graph, error)) {
        setError(error);
        return 0;
    }
    auto* ref = new ChannelRef{graph};
    if (!graph->finish(&kFunctions, ref, error)) {
        delete ref; // the channel was never made, so the library never holds it
        graph->shutdown(false);
        setError(error);
        return 0;
    }
    if (!StreamTable::get().insert(graph)) {
        graph->shutdown(true); // frees the channel, whose free entry deletes ref
        setError(VEXOM_ERROR_OPEN);
        return 0;
    }
    // Until it is given a window, the picture goes to the default video window, if one is set.
    if (void* w = defaultWindow(); w && qobject_cast<QApplication*>(QCoreApplication::instance()) &&
                                   QThread::currentThread() == QCoreApplication::instance()->thread())
        graph->setWindow(w);
    setError(VEXOM_OK);
    return graph->handle();
}

std::string fileNameArgument(const void* file, uint32_t flags) {
    if (!file)
        return {};
    if (flags & VEXOM_UNICODE)
        return utf8(static_cast<const wchar_t*>(file));
    // Without VEXOM_UNICODE the name is taken as narrow bytes, unchanged.
    return static_cast<const char*>(file);
}

} // namespace orvel::vexom
