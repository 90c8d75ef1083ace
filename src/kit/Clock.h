#pragma once

#include <cstdint>

namespace kit {

// Kit time: signed microseconds since 1970-01-01 00:00 of local wall-clock time (UTC shifted by the time-zone
// offset). It fills the time fields that go on the wire; it may step, so never measure elapsed time with it.
using Time = std::int64_t;

Time now();

// Microseconds from an arbitrary fixed origin that never steps: for time-outs and elapsed time.
std::int64_t steadyMicros();

// Milliseconds between two kit times (or two steady readings), truncated toward zero.
constexpr std::int64_t elapsedMillis(std::int64_t from, std::int64_t to) { return (to - from) / 1000; }

} // namespace kit
