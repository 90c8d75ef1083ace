#pragma once

#include "kit/Ref.h"

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <mutex>
#include <pthread.h>

namespace kit {

// A joinable thread with a stop request. A stop request wakes the thread's own waits: Thread::sleep,
// Event::wait and SocketEvent::wait return early on a thread that has been asked to stop.
class Thread : public Referable {
public:
    using Body = std::function<void(Thread&)>;

    // Starts body on a new thread with the given stack size (0: the system default). Null when the thread
    // cannot be made.
    static Ref<Thread> start(Body body, std::size_t stackSize = 0);

    ~Thread() override;

    void requestStop();
    bool stopRequested() const { return stop_.load(std::memory_order_acquire); }

    // Waits for the body to return. A join from the thread itself returns at once instead of hanging.
    void join();
    bool isCurrent() const;

    // The kit thread running the caller, or null on a thread the kit did not start.
    static Thread* current();

    // Sleeps on the calling thread; returns false when woken early by a stop request of a kit thread.
    static bool sleepMillis(std::int64_t millis);

    // Readable (POLLIN) once a stop is requested; stays readable. Lets poll-based waits wake up on a stop.
    int stopFd() const { return stopFd_; }

    // Lets a waiter on the calling kit thread be woken by requestStop(): requestStop() takes this mutex and
    // notifies the registered condition variable.
    void registerWaiter(std::condition_variable* cv, std::mutex* mutex);
    void unregisterWaiter();

private:
    Thread();
    static void* trampoline(void* arg);

    Body body_;
    pthread_t handle_{};
    bool joinable_ = false;
    std::atomic<bool> stop_{false};
    int stopFd_ = -1;
    std::mutex joinMutex_;
    std::mutex waiterMutex_;
    std::condition_variable* waiterCv_ = nullptr;
    std::mutex* waiterMutexOfCv_ = nullptr;
};

} // namespace kit
