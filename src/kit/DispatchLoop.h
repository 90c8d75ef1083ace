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

// A one-shot or repeating timer on a dispatch loop. cancel() never waits for a run in progress, so it may be
// called with locks held and from the timer's own callback; once it returns, no further run is scheduled.
class Timer : public Referable {
public:
    void cancel();
    bool isCancelled() const;

private:
    friend class DispatchLoop;
    Timer(WeakRef<DispatchLoop> loop, std::uint64_t id) : loop_(std::move(loop)), id_(id) {}

    mutable std::mutex mutex_;
    bool cancelled_ = false;
    WeakRef<DispatchLoop> loop_;
    std::uint64_t id_;
};

// Runs posted tasks and timers in time order on a thread of its own. Times come from the steady clock.
class DispatchLoop : public Referable {
public:
    using Task = std::function<void()>;

    static Ref<DispatchLoop> create();
    // The process-wide loop of the engine's timers: started on first use, never stopped.
    static Ref<DispatchLoop> defaultLoop();

    ~DispatchLoop() override;

    void post(Task task);
    // Runs task once after delayMillis.
    Ref<Timer> scheduleOnce(std::int64_t delayMillis, Task task);
    // Runs task every intervalMillis, the first time after one interval.
    Ref<Timer> scheduleRepeating(std::int64_t intervalMillis, Task task);

    // Stops the loop's thread and drops what is pending. Safe from the loop's own thread.
    void stop();
    bool isLoopThread() const;

private:
    DispatchLoop() = default;
    friend class Timer;

    struct Entry {
        std::uint64_t id;
        std::int64_t intervalMicros; // < 0: one shot
        Task task;
        Ref<Timer> timer; // null for posted tasks
    };
    using Queue = std::multimap<std::int64_t, Entry>; // by due time (steady microseconds)

    Ref<Timer> schedule(std::int64_t delayMicros, std::int64_t intervalMicros, Task task);
    void enqueue(std::int64_t due, Entry entry);
    void remove(std::uint64_t id);
    void run();

    std::mutex mutex_;
    std::condition_variable cv_;
    Queue queue_;
    std::uint64_t nextId_ = 1;
    bool stopping_ = false;
    std::thread thread_;
};

} // namespace kit
