/*
 * Checks kit threads and events: a requested stack size, stop requests that cut short event waits
 * and sleeps, self-resetting events, joining from the thread itself and a thread that outlives its
 * last reference.
 */
#include "kit/Event.h"
#include "kit/Thread.h"

#include <atomic>
#include <gtest/gtest.h>
#include <pthread.h>

namespace {

TEST(Thread, RunsBodyWithRequestedStackSize) {
    std::size_t stack = 0;
    auto thread = kit::Thread::start(
        [&](kit::Thread&) {
            pthread_attr_t attr;
            // pthread_getattr_np reads the attributes of the running thread, so the size seen is
            // the stack the thread really got.
            pthread_getattr_np(pthread_self(), &attr);
            pthread_attr_getstacksize(&attr, &stack);
            pthread_attr_destroy(&attr);
        },
        512 * 1024);
    ASSERT_TRUE(thread);
    thread->join();
    EXPECT_GE(stack, 512u * 1024u);
}

TEST(Thread, StopRequestWakesEventWaitAndSleep) {
    kit::Event never;
    std::atomic<int> woken{0};
    auto waiter = kit::Thread::start([&](kit::Thread&) {
        // Both waits return false once a stop is requested, and the request still holds for the
        // second, so the count reaches 2 instead of the test hanging.
        if (!never.wait())
            ++woken;
        if (!kit::Thread::sleepMillis(60'000))
            ++woken;
    });
    ASSERT_TRUE(waiter);
    waiter->requestStop();
    waiter->join();
    EXPECT_EQ(woken, 2);
}

TEST(Thread, EventSetWakesWaiterAndTimesOut) {
    kit::Event event;
    EXPECT_FALSE(event.wait(1));
    event.set();
    EXPECT_TRUE(event.wait(0));
    EXPECT_FALSE(event.wait(0)) << "the event resets itself when a wait takes it";

    std::atomic<bool> got{false};
    auto waiter = kit::Thread::start([&](kit::Thread&) { got = event.wait(); });
    // Set may come before the waiter starts waiting; the event stays set until a wait takes it, so
    // the wakeup is not lost.
    event.set();
    waiter->join();
    EXPECT_TRUE(got);
}

TEST(Thread, JoinFromItsOwnThreadReturns) {
    kit::Event joined;
    kit::Ref<kit::Thread> thread;
    kit::Event started;
    thread = kit::Thread::start([&](kit::Thread& self) {
        started.wait();
        EXPECT_TRUE(self.isCurrent());
        EXPECT_EQ(kit::Thread::current(), &self);
        // Joining its own thread returns at once instead of waiting on itself.
        self.join();
        joined.set();
    });
    started.set();
    EXPECT_TRUE(joined.wait(10'000));
    thread->join();
    // The test's own thread was not started by kit::Thread, so current() is null there.
    EXPECT_EQ(kit::Thread::current(), nullptr);
}

TEST(Thread, SurvivesLastReferenceDroppedWhileRunning) {
    kit::Event release, done;
    auto thread = kit::Thread::start([&](kit::Thread&) {
        release.wait();
        done.set();
    });
    // Dropping the only reference while the body blocks must not stop or destroy it; the body
    // still runs to the end.
    thread.reset();
    release.set();
    EXPECT_TRUE(done.wait(10'000));
}

} // namespace
