#pragma once

#include "kit/Ref.h"

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <thread>

namespace kit {

class DispatchLoop;

// A one-shot or repeating timer on a dispatch loop. cancel() never blocks: a run already under way finishes,
// and no run starts after cancel() returns on another thread. Cancelling from the timer's own callback is fine.
class Timer : public Referable {
public:
    void cancel();
    bool isCancelled() const;

private:
    friend class DispatchLoop;
    Timer() = default;
    mutable std::mutex mutex_;
    bool cancelled_ = false;
    WeakRef<DispatchLoop> loop_;
    std::uint64_t id_ = 0;
};

// A loop on its own thread that runs posted tasks and timers in time order. Times use the steady clock.
class DispatchLoop : public Referable {
public:
    using Task = std::function<void()>;
    using SteadyClock = std::function<std::int64_t()>; // microseconds

    static Ref<DispatchLoop> create();
    // The process-wide loop used by the engine's timers; started on first use, never stopped.
    static DispatchLoop& defaultLoop();
    static Ref<DispatchLoop> defaultLoopRef();

    ~DispatchLoop() override;

    void post(Task task);
    // Runs task after delayMillis, then every intervalMillis when repeating.
    Ref<Timer> schedule(std::int64_t delayMillis, Task task, bool repeating = false, std::int64_t intervalMillis = -1);
    Ref<Timer> scheduleRepeating(std::int64_t intervalMillis, Task task) {
        return schedule(intervalMillis, std::move(task), true, intervalMillis);
    }

    // Stops the loop's thread; pending tasks are dropped. Safe from the loop's own thread.
    void stop();
    bool isLoopThread() const;

private:
    DispatchLoop() = default;
    void run();
    void remove(std::uint64_t id);
    friend class Timer;

    struct Entry {
        std::int64_t due;
        std::int64_t interval; // < 0: one shot
        Task task;
        Ref<Timer> timer;      // null for posted tasks
    };

    std::mutex mutex_;
    std::condition_variable cv_;
    std::multimap<std::pair<std::int64_t, std::uint64_t>, Entry> queue_;
    std::uint64_t nextId_ = 1;
    bool stopping_ = false;
    std::thread thread_;
};

} // namespace kit
