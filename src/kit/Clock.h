#pragma once

#include <cstdint>
#include <limits>

namespace kit {

// Kit time: signed microseconds since 1970-01-01 00:00 of local wall-clock time (UTC shifted by the time-zone
// offset). It fills the time fields that go on the wire; it may step, so never measure elapsed time with it.
using Time = std::int64_t;

Time now();

// Microseconds from an arbitrary fixed origin that never steps: for time-outs and elapsed time.
std::int64_t steadyMicros();

// Milliseconds between two kit times (or two steady readings), truncated toward zero. Times from a peer can
// be anything, so a difference beyond 64 bits is held at the largest value of its sign instead of
// overflowing.
constexpr std::int64_t elapsedMillis(std::int64_t from, std::int64_t to) {
    std::int64_t micros = 0;
    if (__builtin_sub_overflow(to, from, &micros))
        micros =
            to > from ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
    return micros / 1000;
}

} // namespace kit
