#pragma once
// The stream table (40 slots, lowest free slot first) and the making of streams: a graph is
// built, its output channel made with this add-on's function block, and the graph published in a
// slot under the channel's handle. The function block answers the audio library for the channel
// (length, position, seeking, free) from the graph.
#include "Graph.h"

#include <functional>
#include <memory>
#include <vector>

namespace orvel::vexom {

class StreamTable {
public:
    static StreamTable& get();
    // Lowest slot whose graph has `handle` (handle 0 never matches).
    std::shared_ptr<Graph> find(uint32_t handle);
    // Every graph with `handle`, in slot order.
    std::vector<std::shared_ptr<Graph>> findAll(uint32_t handle);
    // Takes the lowest free slot for `graph`; false when all 40 are taken.
    bool insert(std::shared_ptr<Graph> graph);
    bool reserveCheck() const; // true when a slot is free
    // Empties the slot holding `handle` and gives its graph.
    std::shared_ptr<Graph> take(uint32_t handle);
    void remove(const Graph* graph);
    std::vector<std::shared_ptr<Graph>> takeAll();

private:
    mutable std::mutex m_;
    std::shared_ptr<Graph> slots_[VEXOM_MAX_STREAMS];
};

// Builds a stream: `build` adds the sources (and sets the error code it fails with). Sets the
// last error (VEXOM_OK or the failure's code) and returns the handle, or 0.
uint32_t makeStream(uint32_t flags, const std::function<bool(Graph&, int&)>& build);

// UTF-8 text of a file name given to VEXOM_StreamCreateFile (wide when VEXOM_UNICODE is set).
std::string fileNameArgument(const void* file, uint32_t flags);

} // namespace orvel::vexom
