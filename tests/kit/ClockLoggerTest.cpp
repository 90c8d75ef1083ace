#include "kit/Clock.h"
#include "kit/Logger.h"

#include <cstdlib>
#include <ctime>
#include <gtest/gtest.h>
#include <limits>
#include <optional>
#include <string>

namespace {

// Sets the process's time zone for one scope and puts the one before back.
class ScopedTimeZone {
public:
    explicit ScopedTimeZone(const char* zone) {
        if (const char* before = std::getenv("TZ"))
            before_ = before;
        setenv("TZ", zone, 1);
        tzset();
    }
    ~ScopedTimeZone() {
        if (before_)
            setenv("TZ", before_->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    std::optional<std::string> before_;
};

TEST(Clock, KitTimeIsUtcShiftedByTheLocalOffset) {
    // A zone of its own, so that a machine set to UTC cannot hide a missing offset: UTC+5:30, no daylight
    // saving, written out so that no zone database is needed.
    const ScopedTimeZone zone("VLT-5:30");
    const std::int64_t expectedSeconds = static_cast<std::int64_t>(std::time(nullptr)) + 5 * 3600 + 30 * 60;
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
