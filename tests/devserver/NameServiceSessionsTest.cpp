// The name service's session table: silent sessions go, a full table makes room for a newcomer, a name stays
// with the host that keeps talking under it, and one source holds no more than its share.
#include "nameservice/NameServiceSessions.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

constexpr std::int64_t kTimeout = 60'000'000;
constexpr std::int64_t kTakeoverSilence = 15'000'000;
// A per-source bound above any table here, where only the other rules are under test.
constexpr std::size_t kAnyShare = 1000;
const kit::SocketAddress kFrom = kit::SocketAddress::parse("127.0.0.1:15000");
const kit::SocketAddress kElsewhere = kit::SocketAddress::parse("203.0.113.7:40000");

TEST(NameServiceSessionsTest, AFullTableDropsTheSessionSilentLongestForANewcomer) {
    devserver::NameServiceSessions sessions(3, kAnyShare, kTimeout, kTakeoverSilence);
    sessions.open("a", "", kFrom, 0, 1'000);
    sessions.open("b", "", kFrom, 0, 2'000);
    sessions.open("c", "", kFrom, 0, 3'000);
    sessions.touch(*sessions.findByName("a", 10'000'000), 10'000'000); // b is now silent longest
    sessions.touch(*sessions.findByName("c", 10'000'000), 10'000'000);
    EXPECT_FALSE(sessions.open("early", "", kFrom, 0, 2'000 + kTakeoverSilence))
        << "a table of talking hosts keeps them: b has been silent for exactly the takeover silence";

    const std::int64_t later = 2'001 + kTakeoverSilence;

    ASSERT_TRUE(sessions.open("newcomer", "", kFrom, 0, later));
    EXPECT_EQ(sessions.size(), 3u);
    EXPECT_FALSE(sessions.findByName("b", later));
    for (const char* name : {"a", "c", "newcomer"})
        EXPECT_TRUE(sessions.findByName(name, later)) << name;

    // Registering again under a known name replaces that session rather than another one.
    const std::uint64_t old = sessions.findByName("c", later)->id;
    sessions.open("c", "", kFrom, 0, later + 1);
    EXPECT_FALSE(sessions.findById(old, later + 1));
    for (const char* name : {"a", "c", "newcomer"})
        EXPECT_TRUE(sessions.findByName(name, later + 1)) << name;
}

TEST(NameServiceSessionsTest, ANameHeldByATalkingHostIsRefusedElsewhereAndGivenAfterItsSilence) {
    devserver::NameServiceSessions sessions(10, kAnyShare, kTimeout, kTakeoverSilence);
    const std::uint64_t holder = sessions.open("host", "", kFrom, 0, 0)->id;
    // The holder's keep-alives every 5 s keep the name its own.
    for (std::int64_t now = 5'000'000; now <= 60'000'000; now += 5'000'000) {
        devserver::NameServiceSession* held = sessions.findById(holder, now);
        ASSERT_TRUE(held) << "the name was taken by " << now;
        sessions.touch(*held, now);
        EXPECT_FALSE(sessions.open("host", "", kElsewhere, 0, now + 1)) << "at " << now;
    }
    const std::int64_t lastKeepAlive = 60'000'000;
    EXPECT_EQ(sessions.findByName("host", lastKeepAlive)->id, holder);
    EXPECT_FALSE(sessions.open("host", "", kElsewhere, 0, lastKeepAlive + kTakeoverSilence))
        << "silent for exactly the takeover silence";

    // Its own re-registration from its own address replaces it at once.
    const devserver::NameServiceSession* again = sessions.open("host", "", kFrom, 0, lastKeepAlive + 1);
    ASSERT_TRUE(again);
    EXPECT_NE(again->id, holder);
    EXPECT_FALSE(sessions.findById(holder, lastKeepAlive + 1));

    // Silent for longer than the takeover silence (a host that changed networks): the newcomer gets it.
    const std::int64_t silent = lastKeepAlive + 1 + kTakeoverSilence + 1;
    const devserver::NameServiceSession* newcomer = sessions.open("host", "", kElsewhere, 0, silent);
    ASSERT_TRUE(newcomer);
    EXPECT_EQ(newcomer->address, kElsewhere);
    EXPECT_EQ(sessions.findByName("host", silent)->id, newcomer->id);
    EXPECT_EQ(sessions.size(), 1u);
}

TEST(NameServiceSessionsTest, OneSourceHoldsAtMostItsShareAndOthersStillRegister) {
    // Addresses of one source (a NAT's users on their own ports; hosts of one IPv6 /64), then one of another.
    struct Case {
        std::vector<std::string> oneSource;
        std::string otherSource;
    };
    const Case cases[] = {
        {{"198.51.100.1:1000", "198.51.100.1:1001", "198.51.100.1:1002", "198.51.100.1:1003"},
         "198.51.100.2:1000"},
        {{"[2001:db8::1]:1000", "[2001:db8::2]:1000", "[2001:db8::ffff:1]:1000", "[2001:db8::3:0:0:1]:1000"},
         "[2001:db8:0:1::1]:1000"},
    };
    constexpr std::size_t kPerSource = 3;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.otherSource);
        devserver::NameServiceSessions sessions(10, kPerSource, kTimeout, kTakeoverSilence);
        std::vector<std::uint64_t> ids;
        for (std::size_t i = 0; i < kPerSource; ++i) {
            const auto* session = sessions.open("user" + std::to_string(i), "",
                                                kit::SocketAddress::parse(c.oneSource[i]), 0, 0);
            ASSERT_TRUE(session) << c.oneSource[i];
            ids.push_back(session->id);
        }
        const kit::SocketAddress over = kit::SocketAddress::parse(c.oneSource[kPerSource]);
        EXPECT_FALSE(sessions.open("flood", "", over, 0, 0)) << "a source past its share";
        EXPECT_TRUE(sessions.open("other", "", kit::SocketAddress::parse(c.otherSource), 0, 0));
        // A host of a full source still registers its own name again, and a place freed is a place to take.
        EXPECT_TRUE(sessions.open("user0", "", kit::SocketAddress::parse(c.oneSource[0]), 0, 1));
        sessions.remove(ids[1]);
        EXPECT_TRUE(sessions.open("flood", "", over, 0, 1));
        EXPECT_EQ(sessions.size(), kPerSource + 1);
    }
}

TEST(NameServiceSessionsTest, SilentSessionsAreNeverFoundAndAreSweptOut) {
    devserver::NameServiceSessions sessions(10, kAnyShare, kTimeout, kTakeoverSilence);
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
