/*
 * Tests the switch's per-host management rounds, the port scan and broadcast-address calculation.
 * The fixture gives host "B" one direct session to a raw peer, with the peer's address announced.
 * `round` runs `_manageHost` for that host alone at a chosen time, using a scan object the test
 * owns. Each test then reads liveness, ping times, sent pings or scan offsets. Round times are in
 * the session's own units, so the host timeout and check interval are scaled by 1000 to compare
 * with them.
 */
#include "OfflineSwitch.h"
#include "p2p/P2PPortScan.h"
#include "p2p/P2PSwitchPackets.h"

#include <gtest/gtest.h>

namespace kit {
namespace {

// The fixture's "now". It is kept far from zero because the switch reads a time of 0 as long past
// (see ATimeOfZeroCountsAsLongPast).
constexpr std::int64_t kStart = 2'000'000'000;

class P2PSwitchManagementTest : public ::testing::Test {
protected:
    P2PSwitchManagementTest() {
        host = std::static_pointer_cast<_P2PSwitch_Impl::_Host>(node.sw->addHost("B"));
        node.sw->_setAnnouncedAddresses(host, {peer.address()});
        session = node.sw->_getDirectSession(host, peer.address());
        // A non-zero peer id, the kind a PingResponse would teach the session.
        session->peerSessionId = 5;
        // The host was just asked for and knocked at, so only the session's own work remains.
        host->lastFindTime = kStart;
        host->lastKnockTime = kStart;
    }
    // One management pass over this host only; the scan state carries over between calls.
    void round(std::int64_t now) { node.sw->_manageHost(*host, now, scan); }
    // Counts PingRequests the peer has received. Each call sees only packets that came after the
    // previous call, which the later 1-then-0-then-1 sequence relies on.
    std::size_t pingsReceived() {
        std::size_t pings = 0;
        for (const RawPeer::Received& packet : node.sentTo(peer, 50))
            if (packet.type == static_cast<std::uint8_t>(P2PSwitchPacketType::PingRequest))
                ++pings;
        return pings;
    }

    OfflineSwitch node;
    RawPeer peer;
    P2PPortScan scan;
    Ref<_P2PSwitch_Impl::_Host> host;
    Ref<_P2PSwitch_Impl::_DirectUdpSession> session;
};

TEST_F(P2PSwitchManagementTest, SessionIsAliveAtExactlyHostTimeoutAndDeadAndPingedOneMillisecondLater) {
    const std::int64_t timeout = node.sw->getHostTimeout();
    session->lastReceiveTime = kStart;

    // The boundary is inclusive: exactly timeout*1000 after the last receive still counts as
    // alive.
    round(kStart + timeout * 1000);
    EXPECT_TRUE(session->alive);
    EXPECT_EQ(pingsReceived(), 0u) << "alive sessions are never pinged";

    // One unit of 1000 past the timeout, the session turns dead, is pinged at once, and
    // lastPingTime takes the round's time.
    const std::int64_t late = kStart + (timeout + 1) * 1000;
    round(late);
    EXPECT_FALSE(session->alive);
    EXPECT_EQ(session->lastPingTime, late);
    ASSERT_EQ(pingsReceived(), 1u);

    // The next ping waits until more than checkInterval has passed since this one.
    const std::int64_t interval = node.sw->getCheckInterval();
    // An elapsed time equal to the interval sends no ping; one more unit of 1000 does.
    round(late + interval * 1000);
    EXPECT_EQ(pingsReceived(), 0u);
    round(late + (interval + 1) * 1000);
    EXPECT_EQ(pingsReceived(), 1u);
}

TEST_F(P2PSwitchManagementTest, ATimeOfZeroCountsAsLongPast) {
    // Right after the clock's origin, "never" must still read as dead rather than as just now.
    round(1000);
    // With lastReceiveTime still 0, even a round at 1000 finds the session dead and pings it.
    EXPECT_FALSE(session->alive);
    EXPECT_EQ(pingsReceived(), 1u);
}

TEST_F(P2PSwitchManagementTest, ANewHostIsKnockedAtInTheNextRound) {
    RawPeer other;
    auto fresh = std::static_pointer_cast<_P2PSwitch_Impl::_Host>(node.sw->addHost("C"));
    node.sw->_setAnnouncedAddresses(fresh, {other.address()});
    // The fresh host has never been searched for or knocked at, so one round sends exactly one
    // knock and stamps both times with now.
    node.sw->_manageHost(*fresh, kStart, scan);
    auto knocks = node.sentTo(other, 50);
    ASSERT_EQ(knocks.size(), 1u);
    EXPECT_EQ(knocks[0].kind, P2PDatagram::Kind::Knock);
    EXPECT_EQ(fresh->lastKnockTime, kStart);
    EXPECT_EQ(fresh->lastFindTime, kStart);
}

TEST_F(P2PSwitchManagementTest, PortScanPausesWhileADirectSessionIsAliveAndResumesWhereItStopped) {
    // A documentation address: the knocks go nowhere.
    const SocketAddress publicAddress = SocketAddress::parse("192.0.2.1:40000");
    host->addScanAddress(publicAddress);
    // A receive time of 0 keeps the session dead, so the rounds below scan.
    session->lastReceiveTime = 0;

    round(kStart);
    // Each round moves the stored offset forward by 512: 0 to 512, then 1024.
    EXPECT_EQ(scan.offset(publicAddress), 512u);
    round(kStart + 1000);
    EXPECT_EQ(scan.offset(publicAddress), 1024u);

    // A receive one round after the scan's last step makes the session alive, and the round leaves
    // the offset untouched.
    session->lastReceiveTime = kStart + 2000;
    round(kStart + 3000);
    EXPECT_TRUE(session->alive);
    EXPECT_EQ(scan.offset(publicAddress), 1024u);

    // One unit of 1000 past the timeout after that receive, the session is dead again and the scan
    // goes on from 1024 to 1536.
    const std::int64_t dead = kStart + 2000 + (node.sw->getHostTimeout() + 1) * 1000;
    round(dead);
    EXPECT_EQ(scan.offset(publicAddress), 1536u) << "the scan resumes at the stored offset, not at 0";
}

TEST(P2PPortScanTest, WindowsMoveOutwardsAndWrapAroundThePortRange) {
    P2PPortScan scan;
    const SocketAddress address = SocketAddress::parse("198.51.100.7:100");
    // Round one from base port 100 takes 512 ports upward (100..611) and 512 downward (99..0, then
    // wrapping to 65535..65124). They come back as the upward run, then the wrapped tail, then
    // 0..99.
    const std::vector<std::uint16_t> first = scan.nextRound(address);
    ASSERT_EQ(first.size(), 1024u);
    std::vector<std::uint16_t> expected;
    for (std::uint32_t port = 100; port <= 611; ++port)
        expected.push_back(static_cast<std::uint16_t>(port));
    for (std::uint32_t port = 65124; port <= 65535; ++port)
        expected.push_back(static_cast<std::uint16_t>(port));
    for (std::uint32_t port = 0; port <= 99; ++port)
        expected.push_back(static_cast<std::uint16_t>(port));
    EXPECT_EQ(first, expected);

    const std::vector<std::uint16_t> second = scan.nextRound(address);
    EXPECT_EQ(second.front(), 612);
    EXPECT_EQ(second[511], 1123);
    // Round two goes on from offset 512: upward 612..1123, downward wrapping 100-1024 to 64612 up
    // to 65123.
    EXPECT_EQ(second[512], 64612); // 100 - 1024
    EXPECT_EQ(second.back(), 65123);

    // Another port of the same IP is its own scan; 128 rounds cover the range twice, then it stops.
    EXPECT_EQ(scan.offset(SocketAddress::parse("198.51.100.7:101")), 0u);
    // Rounds 2..127 plus the two above make 128 rounds of 512 per side. That is 65536 offsets,
    // after which the next round is empty and the offset stays at 65536.
    for (int round = 2; round < 128; ++round)
        EXPECT_EQ(scan.nextRound(address).size(), 1024u);
    EXPECT_TRUE(scan.nextRound(address).empty());
    EXPECT_EQ(scan.offset(address), 65536u);
}

TEST(P2PSwitchBroadcastTest, BroadcastAddressOfTheInterfacesNetwork) {
    struct Case {
        const char* address;
        const char* netmask;
        const char* broadcast;
    };
    for (const Case& c : {Case{"192.168.1.20", "255.255.255.0", "192.168.1.255"},
                          Case{"172.16.5.9", "255.255.0.0", "172.16.255.255"},
                          Case{"10.9.8.7", "255.255.255.255", "10.9.8.7"}}) {
        EXPECT_EQ(broadcastAddress(IPAddress::parse(c.address), IPAddress::parse(c.netmask)).toString(),
                  c.broadcast)
            << c.address << "/" << c.netmask;
    }
}

} // namespace
} // namespace kit
