/*
 * A ClockSource that moves only when a test moves it; atomic fields let other threads read it
 * meanwhile.
 */
#pragma once

#include "p2p/ClockSource.h"

#include <atomic>
#include <cstdint>

namespace kit {

// Clocks that move only when a test moves them.
class ManualClock : public ClockSource {
public:
    Time now() const override { return wall_.load(); }
    std::int64_t steadyMicros() const override { return steady_.load(); }

    void setSteadyMicros(std::int64_t micros) { steady_ = micros; }
    void advanceMillis(std::int64_t millis) {
        // Both clocks gain the same microseconds: advanceMillis(3) adds 3000 to each.
        steady_ += millis * 1000;
        wall_ += millis * 1000;
    }

private:
    std::atomic<Time> wall_{1'700'000'000'000'000};
    std::atomic<std::int64_t> steady_{1'000'000'000};
};

} // namespace kit
