#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>

namespace platform {

// What one decode of a picture from outside may spend, whatever the file holds: processor time of the
// decoding thread and memory. The decoders check it while they work (as they read the file, between passes
// and rows, at each allocation), so a decode past either stops there and the picture is refused.
struct DecodeBudget {
    std::chrono::milliseconds processorTime{1000};
    std::size_t memoryBytes = std::size_t(64) * 1024 * 1024;
};

// The processor time the calling thread has spent since this was made.
class DecodeClock {
public:
    explicit DecodeClock(std::chrono::milliseconds limit);
    bool exceeded() const;
    std::chrono::microseconds spent() const;

private:
    std::int64_t startNs_;
    std::int64_t limitNs_;
};

} // namespace platform
