#include "kit/DispatchLoop.h"
#include "kit/Event.h"

#include <atomic>
#include <gtest/gtest.h>
#include <mutex>
#include <vector>

namespace {

TEST(DispatchLoop, RunsPostedTasksAndTimersInTimeOrder) {
    auto loop = kit::DispatchLoop::create();
    std::vector<int> order;
    kit::Event done;
    // Scheduled first but due last; the gaps are wide so a slow machine keeps the order.
    auto late = loop->scheduleOnce(300, [&] {
        order.push_back(3);
        done.set();
    });
    loop->post([&] { order.push_back(1); });
    auto early = loop->scheduleOnce(50, [&] { order.push_back(2); });
    ASSERT_TRUE(done.wait(10'000));
    EXPECT_EQ(order, (std::vector<int>{1, 2, 3}));
}

TEST(DispatchLoop, RepeatingTimerCancelledFromItsOwnCallback) {
    auto loop = kit::DispatchLoop::create();
    std::atomic<int> runs{0};
    std::mutex timerMutex; // held while the test stores the timer, so the callback never sees it unset
    kit::Ref<kit::Timer> timer;
    kit::Event cancelled;
    {
        std::lock_guard lock(timerMutex);
        timer = loop->scheduleRepeating(1, [&] {
            std::lock_guard lock(timerMutex);
            if (++runs == 3) {
                timer->cancel();
                cancelled.set();
            }
        });
    }
    ASSERT_TRUE(cancelled.wait(10'000));
    // A later marker proves the loop is still alive and the timer did not run again.
    kit::Event marker;
    loop->scheduleOnce(20, [&] { marker.set(); });
    ASSERT_TRUE(marker.wait(10'000));
    EXPECT_EQ(runs, 3);
    EXPECT_TRUE(timer->isCancelled());
}

TEST(DispatchLoop, CancelledBeforeDueNeverRunsAndReleasesItsTask) {
    auto loop = kit::DispatchLoop::create();
    auto held = std::make_shared<int>(7);
    std::atomic<bool> ran{false};
    auto timer = loop->scheduleOnce(60'000, [&ran, held] { ran = true; });
    timer->cancel();
    EXPECT_EQ(held.use_count(), 1) << "cancel drops the task and what it captured";
    EXPECT_FALSE(ran);
}

TEST(DispatchLoop, StopFromTheLoopThreadDoesNotHang) {
    auto loop = kit::DispatchLoop::create();
    kit::Event stopped;
    loop->post([&] {
        loop->stop();
        stopped.set();
    });
    ASSERT_TRUE(stopped.wait(10'000));
    loop.reset();
}

} // namespace
