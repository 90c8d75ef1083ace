#pragma once

#include "kit/Ref.h"
#include "kit/Thread.h"
#include "voice/Filter.h"
#include "voice/Sink.h"
#include "voice/Source.h"

#include <vector>

namespace kit::streamer {

// Packets flow from a source through an ordered list of filters into a sink. Started with a source, the graph
// reads it on a thread of its own; any thread may also push packets through with processPacket.
class Graph : public kit::Object {
public:
    static kit::Ref<Graph> create();
    ~Graph() override;

    // The owner fills the graph before start.
    void setSource(kit::Ref<Source> source);
    void setSink(kit::Ref<Sink> sink);
    void addFilter(kit::Ref<Filter> filter);

    // False, without a thread, when the source or the sink is missing (a graph without a source is driven
    // only by processPacket); otherwise whether the thread could be made.
    bool start();

    // Final: drops the source, sink and filters, then stops the thread and waits for it (from the graph's own
    // thread it only asks it to stop). Afterwards no packet passes.
    void release();

    // Passes one packet through every filter into the sink on the caller's thread. Holds no lock of the graph
    // during the pass, so filters with state rely on their callers to serialise passes.
    void processPacket(const Packet& packet);

private:
    Graph() = default;
    void run(kit::Thread& thread);

    kit::Ref<Source> source_;
    kit::Ref<Sink> sink_;
    std::vector<kit::Ref<Filter>> filters_;
    kit::Ref<kit::Thread> thread_;
};

} // namespace kit::streamer
