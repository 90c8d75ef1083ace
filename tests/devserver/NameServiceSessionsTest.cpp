// The name service's session table: silent sessions go, and a full table makes room for a newcomer.
#include "nameservice/NameServiceSessions.h"

#include <gtest/gtest.h>

namespace {

constexpr std::int64_t kTimeout = 60'000'000;
const kit::SocketAddress kFrom = kit::SocketAddress::parse("127.0.0.1:15000");

TEST(NameServiceSessionsTest, AFullTableDropsTheSessionSilentLongestForANewcomer) {
    devserver::NameServiceSessions sessions(3, kTimeout);
    sessions.open("a", "", kFrom, 0, 1'000);
    sessions.open("b", "", kFrom, 0, 2'000);
    sessions.open("c", "", kFrom, 0, 3'000);
    sessions.touch(*sessions.findByName("a", 4'000), 4'000); // a spoke last; b is now silent longest

    ASSERT_TRUE(sessions.open("newcomer", "", kFrom, 0, 5'000));
    EXPECT_EQ(sessions.size(), 3u);
    EXPECT_FALSE(sessions.findByName("b", 5'000));
    for (const char* name : {"a", "c", "newcomer"})
        EXPECT_TRUE(sessions.findByName(name, 5'000)) << name;

    // Registering again under a known name replaces that session rather than another one.
    const std::uint64_t old = sessions.findByName("c", 5'000)->id;
    sessions.open("c", "", kFrom, 0, 6'000);
    EXPECT_FALSE(sessions.findById(old, 6'000));
    for (const char* name : {"a", "c", "newcomer"})
        EXPECT_TRUE(sessions.findByName(name, 6'000)) << name;
}

TEST(NameServiceSessionsTest, SilentSessionsAreNeverFoundAndAreSweptOut) {
    devserver::NameServiceSessions sessions(10, kTimeout);
    sessions.open("quiet", "", kFrom, 0, 0);
    sessions.open("talking", "", kFrom, 0, 0);
    sessions.touch(*sessions.findByName("talking", 30'000'000), 30'000'000);

    EXPECT_TRUE(sessions.findByName("quiet", kTimeout)) << "silent for exactly the timeout";
    EXPECT_EQ(sessions.all(kTimeout + 1).size(), 1u);
    sessions.expire(kTimeout + 1);
    EXPECT_EQ(sessions.size(), 1u);
    EXPECT_FALSE(sessions.findByName("quiet", kTimeout + 1));
    EXPECT_FALSE(sessions.findByName("talking", 30'000'000 + kTimeout + 1)) << "even before a sweep";
    EXPECT_EQ(sessions.size(), 0u);
}

} // namespace
