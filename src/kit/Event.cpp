#include "kit/Event.h"

#include "kit/Thread.h"

#include <chrono>

namespace kit {

void Event::set() {
    // Notify under the lock: a woken waiter may destroy the event as soon as the lock is free.
    std::lock_guard lock(mutex_);
    signalled_ = true;
    cv_.notify_one();
}

void Event::reset() {
    std::lock_guard lock(mutex_);
    signalled_ = false;
}

bool Event::wait(std::int64_t timeoutMillis) {
    Thread* self = Thread::current();
    if (self)
        self->registerWaiter(&cv_, &mutex_);
    bool result;
    {
        std::unique_lock lock(mutex_);
        auto ready = [&] { return signalled_ || (self && self->stopRequested()); };
        if (timeoutMillis < 0)
            cv_.wait(lock, ready);
        else
            cv_.wait_for(lock, std::chrono::milliseconds(timeoutMillis), ready);
        result = signalled_;
        signalled_ = false;
    }
    if (self)
        self->unregisterWaiter();
    return result;
}

} // namespace kit
