#pragma once
// The parts of a graph that only its own files see: one source with its queues and decoder, and
// the listener through which the source's demultiplexing thread reports to the graph.
#include "Graph.h"

namespace orvel::vexom {

struct Graph::Slot {
    std::unique_ptr<MediaSource> source;
    std::unique_ptr<VideoDecoder> video;
    PacketQueue videoQ, audioQ;
    FrameQueue frames{6};
    std::unique_ptr<SlotListener> listener;
};

class Graph::SlotListener : public MediaSource::Listener {
public:
    SlotListener(Graph& g, Slot& s) : g_(g), s_(s) {}
    void landed(int serial, double seconds) override {
        // The clock follows the source that gives the sound (else the first one).
        Slot* clockSource = g_.audioSource_ ? g_.audioSource_ : g_.sources_.front().get();
        if (&s_ == clockSource)
            g_.renderer_.setLanding(serial, seconds);
        if (g_.presenter_)
            g_.presenter_->wake();
    }
    int jumped(double seconds) override { return g_.jumped(seconds); }

private:
    Graph& g_;
    Slot& s_;
};

} // namespace orvel::vexom
