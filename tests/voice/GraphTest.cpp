/*
 * Tests Graph, which carries packets from an optional Source through a chain of Filters into a
 * Sink, either on its own thread or directly on the caller's. textPacket and textOf turn strings
 * into packets and back, so every check compares plain text. MarkFilter appends a mark and can fan
 * a packet out into numbered copies or drop it. CollectSink records under a mutex so a test can
 * block until packets arrive, and QueueSource hands out pushed strings after setting its event.
 * The tests cover a graph with no source, the order of fanned-out packets, start's preconditions
 * and how release ends the thread.
 */
#include "voice/Graph.h"

#include <chrono>
#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>
#include <string>
#include <vector>

using namespace kit::streamer;

namespace {

Packet textPacket(const std::string& text) {
    Packet packet;
    // The string's bytes and length go into the packet, and textOf reads them back by size, so no
    // terminator is needed and text round-trips unchanged.
    packet.data = Packet::makeData(text.data(), text.size());
    return packet;
}

std::string textOf(const Packet& packet) {
    return std::string(reinterpret_cast<const char*>(packet.bytes()), packet.size());
}

// Appends a mark to each packet, or turns it into several, or swallows it.
class MarkFilter : public Filter {
public:
    MarkFilter(std::string mark, int copies) : mark_(std::move(mark)), copies_(copies) {}
    // With copies_ at 0 the list is empty and the packet is swallowed. Above 1, each copy gets its
    // index, so "p" with "/" and 2 gives "p/0" and "p/1". At 1 no index is added, so "x" with "+a"
    // gives "x+a".
    PacketList filter(const Packet& packet) override {
        PacketList out;
        for (int copy = 0; copy < copies_; ++copy) {
            out.push_back(textPacket(textOf(packet) + mark_ + (copies_ > 1 ? std::to_string(copy) : "")));
        }
        return out;
    }

private:
    std::string mark_;
    int copies_;
};

class CollectSink : public Sink {
public:
    // In threaded tests this runs on the graph's thread, hence the lock; notify_all wakes any
    // waitFor, and the result is always true.
    bool writePacket(const Packet& packet) override {
        std::lock_guard lock(mutex_);
        texts_.push_back(textOf(packet));
        changed_.notify_all();
        return true;
    }
    // Returns a copy taken under the lock, so the test can compare it while the graph's thread may
    // still be writing.
    std::vector<std::string> texts() {
        std::lock_guard lock(mutex_);
        return texts_;
    }
    // Waits until count packets have come, with a generous limit against a hang.
    bool waitFor(std::size_t count) {
        std::unique_lock lock(mutex_);
        // The predicate covers wake-ups that come early and packets that arrived before the wait
        // began; the result is false if 15 seconds pass first.
        return changed_.wait_for(lock, std::chrono::seconds(15), [&] { return texts_.size() >= count; });
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<std::string> texts_;
};

// Hands out queued packets whenever its event is set.
class QueueSource : public Source {
public:
    kit::Ref<kit::Event> getEvent() override { return event_; }
    // Serves texts oldest first and returns false once the queue is empty.
    bool readPacket(Packet& packet) override {
        std::lock_guard lock(mutex_);
        if (queued_.empty()) {
            return false;
        }
        packet = textPacket(queued_.front());
        queued_.erase(queued_.begin());
        return true;
    }
    void push(const std::string& text) {
        {
            std::lock_guard lock(mutex_);
            queued_.push_back(text);
        }
        // The event is set only after the text is queued and the lock released, so a reader woken
        // by it finds the text.
        event_->set();
    }

private:
    // Each source has its own event, and getEvent returns that same one on every call.
    kit::Ref<kit::Event> event_ = std::make_shared<kit::Event>();
    std::mutex mutex_;
    std::vector<std::string> queued_;
};

} // namespace

TEST(Graph, WithoutSourceItHasNoThreadButPassesPacketsDirectly) {
    auto graph = Graph::create();
    auto sink = std::make_shared<CollectSink>();
    graph->setSink(sink);
    graph->addFilter(std::make_shared<MarkFilter>("+a", 1));
    // With no source, start fails, yet processPacket still runs the filters and the sink on the
    // calling thread, so the result is there without waiting.
    EXPECT_FALSE(graph->start());
    graph->processPacket(textPacket("x"));
    EXPECT_EQ(sink->texts(), std::vector<std::string>{"x+a"});
}

TEST(Graph, FiltersSeeEveryOutputOfTheFilterBeforeInOrder) {
    auto graph = Graph::create();
    auto sink = std::make_shared<CollectSink>();
    graph->setSink(sink);
    graph->addFilter(std::make_shared<MarkFilter>("/", 2));
    graph->addFilter(std::make_shared<MarkFilter>("-", 2));
    graph->processPacket(textPacket("p"));
    // A pass is depth first: "p/0" goes through the second filter, giving "p/0-0" and "p/0-1",
    // before "p/1" is handled.
    EXPECT_EQ(sink->texts(), (std::vector<std::string>{"p/0-0", "p/0-1", "p/1-0", "p/1-1"}));
}

TEST(Graph, AFilterWithNoOutputEndsThePass) {
    auto graph = Graph::create();
    auto sink = std::make_shared<CollectSink>();
    auto after = std::make_shared<MarkFilter>("+after", 1);
    graph->setSink(sink);
    // Zero copies means an empty output list, so "after" sees nothing and the sink gets nothing.
    graph->addFilter(std::make_shared<MarkFilter>("", 0));
    graph->addFilter(after);
    graph->processPacket(textPacket("p"));
    EXPECT_TRUE(sink->texts().empty());
}

TEST(Graph, StartNeedsSourceAndSink) {
    auto withoutSink = Graph::create();
    withoutSink->setSource(std::make_shared<QueueSource>());
    // Having a source is not enough; without a sink start returns false.
    EXPECT_FALSE(withoutSink->start());
}

TEST(Graph, ThreadReadsTheSourceAndReleaseStopsItWhileItWaits) {
    auto graph = Graph::create();
    auto source = std::make_shared<QueueSource>();
    auto sink = std::make_shared<CollectSink>();
    graph->setSource(source);
    graph->setSink(sink);
    graph->addFilter(std::make_shared<MarkFilter>("!", 1));
    ASSERT_TRUE(graph->start());
    source->push("a");
    source->push("b");
    // The sink is filled on the graph's thread, so the test must wait before reading it.
    ASSERT_TRUE(sink->waitFor(2));
    EXPECT_EQ(sink->texts(), (std::vector<std::string>{"a!", "b!"}));

    // The thread now waits on the source's event without a time limit; release must wake it and wait for it
    // to end. Its body holds the graph while it runs, so once it has ended only this reference is left, and
    // no thread is left to take what comes next.
    graph->release();
    EXPECT_EQ(graph.use_count(), 1) << "the graph's thread is still running";
    source->push("c");
    graph->processPacket(textPacket("d"));
    EXPECT_EQ(sink->texts().size(), 2u) << "nothing passes after release";
}

TEST(Graph, DroppingTheOwnersReferenceAfterReleaseFreesTheGraph) {
    auto graph = Graph::create();
    graph->setSource(std::make_shared<QueueSource>());
    graph->setSink(std::make_shared<CollectSink>());
    ASSERT_TRUE(graph->start());
    // The weak reference watches the graph without keeping it alive.
    kit::WeakRef<Graph> weak = graph;
    graph->release();
    // After release the thread holds no reference, so this reset drops the last one and the weak
    // reference expires.
    graph.reset();
    EXPECT_TRUE(weak.expired());
}
