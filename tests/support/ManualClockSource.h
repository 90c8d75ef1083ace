#pragma once

// A clock that tests move by hand, so time-outs and intervals are tested without sleeping.

#include "p2p/ClockSource.h"

#include <atomic>
#include <cstdint>

namespace testsupport {

class ManualClockSource final : public kit::ClockSource {
public:
    kit::Time now() const override { return wall_.load(); }
    std::int64_t steadyMicros() const override { return steady_.load(); }

    // Moves both clocks forward together.
    void advanceMillis(std::int64_t millis) {
        wall_ += millis * 1000;
        steady_ += millis * 1000;
    }
    // Steps the wall clock alone, as a time-zone or clock change would.
    void stepWallMicros(std::int64_t micros) { wall_ += micros; }

private:
    std::atomic<kit::Time> wall_{1'700'000'000'000'000};
    std::atomic<std::int64_t> steady_{5'000'000};
};

} // namespace testsupport
