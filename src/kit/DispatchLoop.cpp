/*
 * Runs tasks on one thread from a multimap keyed by steady due time. post, scheduleOnce and
 * scheduleRepeating all go through enqueue, which refuses entries once stopping_ is set and then
 * wakes the thread. Each timer shares its id with its queue entry. cancel flags the timer and then
 * asks the loop to erase the entry, and run also checks the flag before running a task and before
 * rescheduling it. stop empties the queue, which ends run.
 */
#include "kit/DispatchLoop.h"

#include "kit/Clock.h"

#include <chrono>

namespace kit {

void Timer::cancel() {
    {
        std::lock_guard lock(mutex_);
        if (cancelled_)
            return;
        cancelled_ = true;
    }
    // The loop's mutex is taken only after the timer's own lock is released, so the two are never
    // held together here.
    if (auto loop = loop_.lock())
        loop->remove(id_);
}

bool Timer::isCancelled() const {
    std::lock_guard lock(mutex_);
    return cancelled_;
}

Ref<DispatchLoop> DispatchLoop::create() {
    Ref<DispatchLoop> loop(new DispatchLoop());
    loop->thread_ = std::thread([raw = loop.get()] { raw->run(); });
    return loop;
}

Ref<DispatchLoop> DispatchLoop::defaultLoop() {
    static const Ref<DispatchLoop> loop = create();
    return loop;
}

DispatchLoop::~DispatchLoop() {
    stop();
    if (thread_.joinable()) {
        // A thread cannot join itself, so when the last reference drops inside a task on the loop
        // thread, the thread is detached instead.
        if (isLoopThread())
            thread_.detach();
        else
            thread_.join();
    }
}

void DispatchLoop::post(Task task) { enqueue(steadyMicros(), Entry{0, -1, std::move(task), nullptr}); }

Ref<Timer> DispatchLoop::scheduleOnce(std::int64_t delayMillis, Task task) {
    // A delay of 250 ms becomes a due time 250000 µs after the current steady reading.
    return schedule(delayMillis * 1000, -1, std::move(task));
}

Ref<Timer> DispatchLoop::scheduleRepeating(std::int64_t intervalMillis, Task task) {
    return schedule(intervalMillis * 1000, intervalMillis * 1000, std::move(task));
}

Ref<Timer> DispatchLoop::schedule(std::int64_t delayMicros, std::int64_t intervalMicros, Task task) {
    std::uint64_t id;
    {
        std::lock_guard lock(mutex_);
        id = nextId_++;
    }
    Ref<Timer> timer(new Timer(weakSelf<DispatchLoop>(), id));
    enqueue(steadyMicros() + delayMicros, Entry{id, intervalMicros, std::move(task), timer});
    return timer;
}

void DispatchLoop::enqueue(std::int64_t due, Entry entry) {
    {
        std::lock_guard lock(mutex_);
        if (stopping_)
            return;
        queue_.emplace(due, std::move(entry));
    }
    cv_.notify_one();
}

void DispatchLoop::remove(std::uint64_t id) {
    Task dropped; // destroyed outside the lock: it may hold the last reference to something with its own locks
    std::lock_guard lock(mutex_);
    for (auto it = queue_.begin(); it != queue_.end(); ++it) {
        if (it->second.id == id) {
            dropped = std::move(it->second.task);
            queue_.erase(it);
            return;
        }
    }
}

void DispatchLoop::stop() {
    // The swapped-out entries are destroyed when the function returns, after the lock has been
    // released.
    Queue dropped;
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
        dropped.swap(queue_);
    }
    cv_.notify_all();
}

bool DispatchLoop::isLoopThread() const { return std::this_thread::get_id() == thread_.get_id(); }

void DispatchLoop::run() {
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        if (queue_.empty()) {
            cv_.wait(lock);
            continue;
        }
        const auto nowMicros = steadyMicros();
        auto first = queue_.begin();
        if (first->first > nowMicros) {
            // The wait may end early, or because an earlier entry arrived, so the loop reads the
            // queue again instead of running the first entry.
            cv_.wait_for(lock, std::chrono::microseconds(first->first - nowMicros));
            continue;
        }
        Entry entry = std::move(first->second);
        queue_.erase(first);
        lock.unlock();

        if (!entry.timer || !entry.timer->isCancelled())
            entry.task();

        const bool again = entry.intervalMicros >= 0 && !entry.timer->isCancelled();
        lock.lock();
        // A repeat is due one interval after the run ends, not after its previous due time, so a
        // slow task pushes later runs back.
        if (again && !stopping_)
            queue_.emplace(steadyMicros() + entry.intervalMicros, std::move(entry));
        else {
            lock.unlock();
            entry = Entry{}; // release the task's captures outside the lock
            lock.lock();
        }
    }
}

} // namespace kit
