#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace kit {

// An auto-reset event: set() wakes one wait (or the next one); a stop request of the waiting kit thread wakes it too.
class Event {
public:
    void set();
    void reset();

    // Waits until set or stopped; timeoutMillis < 0 waits without a limit. True when the event was set (and is
    // now consumed), false on time-out or stop request.
    bool wait(std::int64_t timeoutMillis = -1);

private:
    std::mutex mutex_;
    std::condition_variable cv_;
    bool signalled_ = false;
};

} // namespace kit
