#include "kit/Clock.h"
#include "kit/Logger.h"

#include <ctime>
#include <gtest/gtest.h>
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
