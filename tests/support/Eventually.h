#pragma once

#include <chrono>
#include <cstdint>
#include <thread>

namespace testsupport {

// Checks condition every 50 ms until it holds, for at most timeoutMillis; whether it came to hold. For engine
// tests without an event loop, where what is awaited happens on the engine's own threads.
template <class Condition> bool eventually(Condition condition, std::int64_t timeoutMillis = 15000) {
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMillis);
    for (;;) {
        if (condition())
            return true;
        if (std::chrono::steady_clock::now() >= giveUp)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

} // namespace testsupport
