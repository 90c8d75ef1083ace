/*
 * Runs a body on a pthread and lets other threads ask it to stop. start makes the object with an
 * eventfd, then hands the new thread a heap StartArgs whose Ref keeps the object alive until
 * trampoline takes it over. trampoline records the object in a thread-local pointer so that
 * current() and isCurrent() can find it. requestStop sets the flag, makes the eventfd readable and
 * wakes any condition variable registered by sleepMillis.
 */
#include "kit/Thread.h"

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <sys/eventfd.h>
#include <thread>
#include <unistd.h>

namespace kit {

namespace {

thread_local Thread* currentThread = nullptr;

struct StartArgs {
    Ref<Thread> thread; // keeps the object alive while its body runs
};

} // namespace

Thread::Thread() : stopFd_(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK)) {}

Thread::~Thread() {
    // A Thread that was never started, or is already joined, has joinable_ false and skips this
    // step.
    if (joinable_) {
        // The last reference may go on the thread itself (the body dropped it); it cannot join itself.
        if (pthread_equal(handle_, pthread_self()))
            pthread_detach(handle_);
        else
            pthread_join(handle_, nullptr);
    }
    if (stopFd_ >= 0)
        ::close(stopFd_);
}

Ref<Thread> Thread::start(Body body, std::size_t stackSize) {
    Ref<Thread> thread(new Thread());
    if (thread->stopFd_ < 0)
        return nullptr;
    thread->body_ = std::move(body);

    pthread_attr_t attr;
    pthread_attr_init(&attr);
    // A stack size the system refuses yields null rather than a thread with another size.
    if (stackSize > 0 && pthread_attr_setstacksize(&attr, stackSize) != 0) {
        pthread_attr_destroy(&attr);
        return nullptr;
    }
    auto* args = new StartArgs{thread};
    // handle_ and joinable_ are written under joinMutex_, the same mutex that join reads them
    // under.
    std::lock_guard lock(thread->joinMutex_);
    const int rc = pthread_create(&thread->handle_, &attr, &Thread::trampoline, args);
    pthread_attr_destroy(&attr);
    if (rc != 0) {
        // On failure the StartArgs and its Ref are freed here, because trampoline never runs to
        // free them.
        delete args;
        return nullptr;
    }
    thread->joinable_ = true;
    return thread;
}

void* Thread::trampoline(void* arg) {
    // The Ref is moved out before the StartArgs is deleted. It is held until the body returns, so
    // the Thread's last reference can be released on this very thread, which is why the destructor
    // detaches in that case.
    Ref<Thread> thread = std::move(static_cast<StartArgs*>(arg)->thread);
    delete static_cast<StartArgs*>(arg);
    currentThread = thread.get();
    thread->body_(*thread);
    thread->body_ = nullptr; // release what the body captured on the thread that ran it
    currentThread = nullptr;
    return nullptr;
}

void Thread::requestStop() {
    // The flag is stored before the eventfd write, so a waiter woken by the descriptor already
    // sees stopRequested() true.
    stop_.store(true, std::memory_order_release);
    const std::uint64_t one = 1;
    // Adding 1 makes the eventfd's counter non-zero. Nothing here reads the counter back, so the
    // descriptor stays readable.
    [[maybe_unused]] auto written = ::write(stopFd_, &one, sizeof one);
    // While waiterMutex_ is held, unregisterWaiter cannot return. The condition variable, which is
    // local to sleepMillis, therefore still exists while it is notified.
    std::lock_guard lock(waiterMutex_);
    if (waiterCv_) {
        // Taking the waiter's mutex orders this notify after its predicate check, so the wake-up is not lost.
        { std::lock_guard waiterLock(*waiterMutexOfCv_); }
        waiterCv_->notify_all();
    }
}

void Thread::join() {
    if (isCurrent())
        return;
    std::lock_guard lock(joinMutex_);
    if (!joinable_)
        return;
    pthread_join(handle_, nullptr);
    joinable_ = false;
}

bool Thread::isCurrent() const { return currentThread == this; }

Thread* Thread::current() { return currentThread; }

void Thread::registerWaiter(std::condition_variable* cv, std::mutex* mutex) {
    std::lock_guard lock(waiterMutex_);
    waiterCv_ = cv;
    waiterMutexOfCv_ = mutex;
}

void Thread::unregisterWaiter() {
    std::lock_guard lock(waiterMutex_);
    waiterCv_ = nullptr;
    waiterMutexOfCv_ = nullptr;
}

bool Thread::sleepMillis(std::int64_t millis) {
    Thread* self = current();
    if (!self) {
        std::this_thread::sleep_for(std::chrono::milliseconds(millis));
        return true;
    }
    std::mutex mutex;
    std::condition_variable cv;
    // Registering before the wait loses no stop request: wait_for checks the predicate before it
    // first blocks.
    self->registerWaiter(&cv, &mutex);
    bool stopped;
    {
        std::unique_lock lock(mutex);
        stopped = cv.wait_for(lock, std::chrono::milliseconds(millis), [self] { return self->stopRequested(); });
    }
    self->unregisterWaiter();
    // With a predicate, wait_for returns true only when a stop was requested, so a sleep that ran
    // its full time returns true.
    return !stopped;
}

} // namespace kit
