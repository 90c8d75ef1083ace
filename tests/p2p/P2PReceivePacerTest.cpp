// When the receive loop lets datagrams gather before it waits again: only under a dense stream whose
// datagrams each come alone, never for a lobby's own traffic, a heavy stream or a fast transfer.
#include "p2p/P2PReceivePacer.h"

#include <gtest/gtest.h>
#include <vector>

namespace kit {
namespace {

// The pauses the pacer asks for over two seconds of wake-ups, each taking perWakeUp datagrams, at
// wakeUpsPerSecond.
std::vector<std::int64_t> pausesOver(int wakeUpsPerSecond, int perWakeUp) {
    P2PReceivePacer pacer;
    std::vector<std::int64_t> pauses;
    const std::int64_t start = 1'000'000;
    for (int wakeUp = 0; wakeUp < 2 * wakeUpsPerSecond; ++wakeUp)
        pauses.push_back(
            pacer.pauseBeforeWait(perWakeUp, start + std::int64_t{wakeUp} * 1'000'000 / wakeUpsPerSecond));
    return pauses;
}

TEST(P2PReceivePacerTest, PausesOnlyWhileDatagramsComeDenselyAndFewAtATime) {
    struct Case {
        const char* what;
        int wakeUpsPerSecond;
        int perWakeUp;
        bool pausesInTheEnd;
    };
    for (const Case& c : {Case{"a lobby's voice: 20 peers at 25 a second", 500, 1, false},
                          Case{"a flood of single datagrams", 1000, 1, true},
                          Case{"a flood that gathers a few at a time", 250, 4, true},
                          Case{"a heavy stream, many to a wake-up", 1000, 50, false},
                          Case{"a fast transfer that waits for its answers", 50000, 1, false}}) {
        const std::vector<std::int64_t> pauses = pausesOver(c.wakeUpsPerSecond, c.perWakeUp);
        EXPECT_EQ(pauses.front(), 0) << c.what << ": the density is not known yet";
        EXPECT_EQ(pauses.back(), c.pausesInTheEnd ? P2PReceivePacer::kGatherMillis : 0) << c.what;
    }
}

TEST(P2PReceivePacerTest, StopsPausingOnceTheStreamThinsOut) {
    P2PReceivePacer pacer;
    std::int64_t now = 1'000'000;
    for (int wakeUp = 0; wakeUp < 1000; ++wakeUp, now += 1000)
        pacer.pauseBeforeWait(1, now);
    ASSERT_EQ(pacer.pauseBeforeWait(1, now), P2PReceivePacer::kGatherMillis);
    // Ten a second from now on: the next window judges the stream thin.
    for (int wakeUp = 0; wakeUp < 5; ++wakeUp) {
        now += 100'000;
        pacer.pauseBeforeWait(1, now);
    }
    EXPECT_EQ(pacer.pauseBeforeWait(1, now + 100'000), 0);
}

} // namespace
} // namespace kit
