/*
 * Checks a fixed-capacity ring that overwrites its oldest values when a push would overflow, whose
 * pop takes an exact count or nothing, and whose popAvailable takes as many as it holds.
 */
#include "kit/LoopQueue.h"

#include <gtest/gtest.h>
#include <numeric>
#include <vector>

namespace {

std::vector<int> range(int first, int count) {
    std::vector<int> values(static_cast<std::size_t>(count));
    std::iota(values.begin(), values.end(), first);
    return values;
}

} // namespace

TEST(LoopQueue, KeepsTheNewestValuesAcrossTheWrap) {
    struct Case {
        const char* what;
        std::vector<std::vector<int>> pushes;
        std::vector<int> expected; // everything left, oldest first
    };
    // Capacity 5: pushing 0..3 then 4..6 makes seven, so 0 and 1 go and 2..6 remain; a single push
    // of 0..11 keeps its last five, 7..11.
    const std::vector<Case> cases = {
        {"fits", {range(0, 3), range(3, 2)}, range(0, 5)},
        {"overflow drops the oldest", {range(0, 4), range(4, 3)}, range(2, 5)},
        {"one push over the capacity keeps its end", {range(0, 12)}, range(7, 5)},
        {"exactly full", {range(0, 5)}, range(0, 5)},
    };
    for (const auto& c : cases) {
        kit::LoopQueue<int> queue(5);
        for (const auto& push : c.pushes) {
            queue.push(push.data(), push.size());
        }
        std::vector<int> left(queue.size());
        ASSERT_TRUE(queue.pop(left.data(), left.size())) << c.what;
        EXPECT_EQ(left, c.expected) << c.what;
    }
}

TEST(LoopQueue, PopTakesAllOrNothingAndPopAvailableWhatThereIs) {
    kit::LoopQueue<int> queue(4);
    const auto values = range(1, 3);
    queue.push(values.data(), values.size());
    std::vector<int> out(4, 0);
    // Four asked of three held fails and takes nothing, as the unchanged size shows.
    EXPECT_FALSE(queue.pop(out.data(), 4));
    EXPECT_EQ(queue.size(), 3u);
    EXPECT_TRUE(queue.pop(out.data(), 2));
    EXPECT_EQ(out[1], 2);
    // After 1 and 2 are taken, 3 plus 4..6 fill all four slots, running across the end of the
    // ring.
    const auto more = range(4, 3); // wraps around the end of the ring
    queue.push(more.data(), more.size());
    EXPECT_EQ(queue.popAvailable(out.data(), 10), 4u);
    EXPECT_EQ(out, range(3, 4));
    EXPECT_EQ(queue.popAvailable(out.data(), 10), 0u);
}
