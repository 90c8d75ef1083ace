#include "kit/Clock.h"
#include "kit/Logger.h"

#include <ctime>
#include <gtest/gtest.h>
#include <limits>
#include <string>

namespace {

TEST(Clock, KitTimeIsUtcShiftedByTheLocalOffset) {
    const std::time_t utc = std::time(nullptr);
    std::tm local{};
    localtime_r(&utc, &local);
    const std::int64_t expectedSeconds = static_cast<std::int64_t>(utc) + local.tm_gmtoff;
    EXPECT_NEAR(static_cast<double>(kit::now() / 1'000'000), static_cast<double>(expectedSeconds), 2.0);
}

TEST(Clock, ElapsedMillisTruncatesTowardZero) {
    EXPECT_EQ(kit::elapsedMillis(0, 1999), 1);
    EXPECT_EQ(kit::elapsedMillis(1999, 0), -1);
    const auto a = kit::steadyMicros();
    EXPECT_GE(kit::steadyMicros(), a);
}

TEST(Clock, ElapsedMillisBetweenExtremeTimesSaturates) {
    constexpr std::int64_t lowest = std::numeric_limits<std::int64_t>::min();
    constexpr std::int64_t highest = std::numeric_limits<std::int64_t>::max();
    struct Case {
        std::int64_t from, to, millis;
    };
    const Case cases[] = {
        {lowest, 1'700'000'000'000'000, highest / 1000},
        {highest, -1, lowest / 1000},
        {lowest, highest, highest / 1000},
        {-5'000, highest - 10'000, (highest - 5'000) / 1000},
    };
    for (const Case& row : cases)
        EXPECT_EQ(kit::elapsedMillis(row.from, row.to), row.millis) << row.from << " to " << row.to;
}

TEST(Logger, SinkReceivesTagAndFormattedMessage) {
    std::string seen;
    kit::setLogSink([&](std::string_view tag, std::string_view message) {
        seen = std::string(tag) + "|" + std::string(message);
    });
    kit::logf("P2PSwitch", "bind to port %u failed", 15000u);
    kit::setLogSink({});
    EXPECT_EQ(seen, "P2PSwitch|bind to port 15000 failed");
}

} // namespace
