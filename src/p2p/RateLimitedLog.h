#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

namespace kit {

// A log line that outside traffic can repeat at will (a packet handler's "RecvPingRequest"): at most
// `linesPerWindow` lines per window of `windowMicros` go to the kit logger under the tag; the rest are
// counted, and the first line of a later window is preceded by how many were left out. Thread-safe.
class RateLimitedLog {
public:
    static constexpr std::size_t kLinesPerWindow = 20;
    static constexpr std::int64_t kWindowMicros = 10'000'000;

    explicit RateLimitedLog(std::string tag, std::size_t linesPerWindow = kLinesPerWindow,
                            std::int64_t windowMicros = kWindowMicros);

    // Logs the message unless this window's lines are used up; nowMicros is a steady-clock reading.
    void log(std::string_view message, std::int64_t nowMicros);

private:
    const std::string tag_;
    const std::size_t linesPerWindow_;
    const std::int64_t windowMicros_;
    std::mutex mutex_;
    bool started_ = false;
    std::int64_t windowStart_ = 0;
    std::size_t lines_ = 0;
    std::size_t leftOut_ = 0;
};

} // namespace kit
