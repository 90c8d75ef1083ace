/*
 * Runs a packet pipeline. The setters fill the source, sink and filter list under the object lock.
 * start spawns a thread that waits on the source's event and drains its packets, passing each
 * through processPacket. processPacket copies the sink and filters under the lock, then runs them
 * unlocked. release clears everything and stops the thread, so later packets find no sink.
 */
#include "voice/Graph.h"

namespace kit::streamer {

namespace {
constexpr std::size_t kThreadStackBytes = 1048576;
constexpr std::int64_t kPauseAfterFailedWaitMillis = 50;
} // namespace

kit::Ref<Graph> Graph::create() {
    return kit::Ref<Graph>(new Graph());
}

Graph::~Graph() {
    release();
}

void Graph::setSource(kit::Ref<Source> source) {
    auto guard = lock();
    source_ = std::move(source);
}

void Graph::setSink(kit::Ref<Sink> sink) {
    auto guard = lock();
    sink_ = std::move(sink);
}

void Graph::addFilter(kit::Ref<Filter> filter) {
    auto guard = lock();
    filters_.push_back(std::move(filter));
}

bool Graph::start() {
    auto guard = lock();
    if (!source_ || !sink_) {
        return false;
    }
    // A second start while running keeps the existing thread and reports success.
    if (thread_) {
        return true;
    }
    // The thread holds the graph only while its body runs, so a finished thread keeps nothing alive.
    kit::WeakRef<Graph> weak = self<Graph>();
    thread_ = kit::Thread::start(
        [weak](kit::Thread& thread) {
            if (auto graph = weak.lock()) {
                graph->run(thread);
            }
        },
        kThreadStackBytes);
    return thread_ != nullptr;
}

// Members are cleared under the lock, but the join happens after the lock is released. The
// thread's processPacket takes the same lock, so joining while holding it could deadlock.
void Graph::release() {
    kit::Ref<kit::Thread> thread;
    {
        auto guard = lock();
        source_.reset();
        sink_.reset();
        filters_.clear();
        thread = std::move(thread_);
    }
    if (thread) {
        thread->requestStop();
        // release can run on the graph's own thread, for example from the destructor when that
        // thread drops the last reference. Joining itself would never return.
        if (!thread->isCurrent()) {
            thread->join();
        }
    }
}

void Graph::processPacket(const Packet& packet) {
    kit::Ref<Sink> sink;
    std::vector<kit::Ref<Filter>> filters;
    {
        auto guard = lock();
        sink = sink_;
        // These copied references keep the sink and filters alive for the whole pass, even if
        // release clears the members meanwhile.
        filters = filters_;
    }
    if (!sink) {
        return;
    }
    PacketList current{packet};
    for (const auto& filter : filters) {
        // Stops once a filter produced nothing. Each filter sees every output of the previous one,
        // so one datagram can fan out into several frames.
        if (current.empty()) {
            return;
        }
        PacketList next;
        for (const auto& item : current) {
            for (auto& output : filter->filter(item)) {
                next.push_back(std::move(output));
            }
        }
        current = std::move(next);
    }
    for (const auto& item : current) {
        sink->writePacket(item);
    }
}

void Graph::run(kit::Thread& thread) {
    kit::Ref<Source> source;
    {
        auto guard = lock();
        source = source_;
    }
    if (!source) {
        return;
    }
    const kit::Ref<kit::Event> event = source->getEvent();
    if (!event) {
        return;
    }
    while (!thread.stopRequested()) {
        // A failed wait pauses 50 ms before retrying, so a failing event does not spin the thread.
        if (event->wait()) {
            Packet packet;
            // Drains every available packet before waiting again; the stop check between packets
            // lets release end the loop.
            while (!thread.stopRequested() && source->readPacket(packet)) {
                processPacket(packet);
            }
        } else if (!thread.stopRequested()) {
            kit::Thread::sleepMillis(kPauseAfterFailedWaitMillis);
        }
    }
}

} // namespace kit::streamer
