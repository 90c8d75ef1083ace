// What strangers can make a switch do: answers to knocks are bounded, hosts they make go once silent, and the
// log stays short however often they repeat themselves.
#include "OfflineSwitch.h"
#include "kit/Logger.h"
#include "p2p/P2PKnockLimiter.h"
#include "p2p/P2PPortScan.h"
#include "p2p/P2PSwitchPackets.h"
#include "p2p/RateLimitedLog.h"

#include <gtest/gtest.h>
#include <mutex>

namespace kit {
namespace {

constexpr auto kPingRequestType = P2PSwitchPacketType::PingRequest;
constexpr auto kPingResponseType = P2PSwitchPacketType::PingResponse;

std::size_t countOf(const std::vector<RawPeer::Received>& packets, P2PSwitchPacketType type) {
    return static_cast<std::size_t>(std::count_if(packets.begin(), packets.end(), [&](const auto& packet) {
        return packet.type == static_cast<std::uint8_t>(type);
    }));
}

TEST(P2PKnockLimiterTest, BoundsAnswersPerSourceAndInAll) {
    P2PKnockLimiter limiter;
    const std::int64_t start = 1'000'000;
    const SocketAddress source = SocketAddress::parse("127.0.0.1:4000");
    std::size_t allowed = 0;
    for (int i = 0; i < 100; ++i)
        allowed += limiter.allow(source, start);
    EXPECT_EQ(allowed, static_cast<std::size_t>(P2PKnockLimiter::kAnswerBurstPerSource)) << "one source";
    EXPECT_FALSE(limiter.allow(source, start + 100'000));
    EXPECT_TRUE(limiter.allow(source, start + 600'000)) << "refilled at two a second";

    // Knocks from ever new sources are answered up to the limit of all answers, then no more until it
    // refills.
    allowed = 0;
    for (std::uint32_t port = 1; port <= 20'000; ++port)
        allowed += limiter.allow(SocketAddress(IPAddress::parse("127.0.0.2"), port), start + 600'000);
    EXPECT_LE(allowed, static_cast<std::size_t>(P2PKnockLimiter::kAnswerBurst));
    EXPECT_GE(allowed, static_cast<std::size_t>(P2PKnockLimiter::kAnswerBurst) - 2);
    EXPECT_TRUE(limiter.allow(SocketAddress(IPAddress::parse("127.0.0.3"), 9), start + 1'500'000));
}

TEST(P2PSwitchStrangerTest, KnocksFromOneSourceGetABurstOfAnswersThenNoneUntilTheRateAllows) {
    OfflineSwitch node;
    RawPeer knocker;
    for (int i = 0; i < 50; ++i)
        node.deliver(knocker.address(), {0x01});
    EXPECT_EQ(countOf(node.sentTo(knocker), kPingRequestType),
              static_cast<std::size_t>(P2PKnockLimiter::kAnswerBurstPerSource));
    node.clock->advanceMillis(1000);
    node.deliver(knocker.address(), {0x01});
    EXPECT_EQ(countOf(node.sentTo(knocker), kPingRequestType), 1u);
}

TEST(P2PSwitchStrangerTest, SilentStrangerHostsExpireAfterHostTimeoutAndNewPeersJoinAFullTable) {
    OfflineSwitch node;
    RawPeer stranger;
    const std::int64_t timeout = node.sw->getHostTimeout();
    // Forged pings with ever new names fill the host table.
    for (std::size_t i = 0; i < _P2PSwitch_Impl::kMaxHosts; ++i)
        node.deliver(stranger.address(),
                     RawPeer::datagram(kPingRequestType, PingRequest{"forged" + std::to_string(i), "", 1}));
    ASSERT_EQ(node.sw->_hostsSnapshot().size(), _P2PSwitch_Impl::kMaxHosts);
    node.sw->addHost("lobby member"); // the application's own host stays whatever happens
    node.sw->addHost("forged7");      // and so does a stranger's host the application takes on
    stranger.drain(20);

    RawPeer newcomer;
    node.deliver(newcomer.address(), RawPeer::datagram(kPingRequestType, PingRequest{"newcomer", "", 1}));
    EXPECT_FALSE(node.host("newcomer")) << "the table is full";

    node.clock->advanceMillis(timeout);
    node.sw->_expireStrangerHosts(node.clock->steadyMicros());
    EXPECT_TRUE(node.host("forged1")) << "silent for exactly hostTimeout: kept";
    node.clock->advanceMillis(1);
    node.sw->_expireStrangerHosts(node.clock->steadyMicros());
    EXPECT_FALSE(node.host("forged1"));
    EXPECT_TRUE(node.host("lobby member"));
    EXPECT_TRUE(node.host("forged7"));
    EXPECT_EQ(node.sw->_hostsSnapshot().size(), 2u);

    node.deliver(newcomer.address(), RawPeer::datagram(kPingRequestType, PingRequest{"newcomer", "", 1}));
    EXPECT_TRUE(node.host("newcomer"));
}

TEST(P2PSwitchStrangerTest, AStrangerHostThatAnswersStays) {
    OfflineSwitch node;
    RawPeer peer;
    node.deliver(peer.address(), RawPeer::datagram(kPingRequestType, PingRequest{"B", "", 1}));
    ASSERT_TRUE(node.host("B"));
    node.sw->_setAnnouncedAddresses(node.host("B"), {peer.address()}); // the host announced it
    node.clock->advanceMillis(node.sw->getHostTimeout());
    node.deliver(peer.address(), RawPeer::datagram(kPingResponseType, PingResponse{"me", "B", 1, 2, 77}));
    node.clock->advanceMillis(node.sw->getHostTimeout());
    node.sw->_expireStrangerHosts(node.clock->steadyMicros());
    EXPECT_TRUE(node.host("B")) << "heard from hostTimeout ago";
    node.clock->advanceMillis(1);
    node.sw->_expireStrangerHosts(node.clock->steadyMicros());
    EXPECT_FALSE(node.host("B"));
}

TEST(P2PSwitchStrangerTest, AnAliveSessionIsPingedUntilItHasThePeersSessionId) {
    OfflineSwitch node;
    RawPeer peer;
    P2PPortScan scan;
    auto host = std::static_pointer_cast<_P2PSwitch_Impl::_Host>(node.sw->addHost("B"));
    node.sw->_setAnnouncedAddresses(host, {peer.address()});
    auto session = node.sw->_getDirectSession(host, peer.address());
    const std::int64_t now = node.clock->steadyMicros();
    host->lastFindTime = now;
    host->lastKnockTime = now;
    session->lastReceiveTime = now; // the peer sent data first

    node.sw->_manageHost(*host, now, scan);
    EXPECT_TRUE(session->alive);
    EXPECT_EQ(countOf(node.sentTo(peer), kPingRequestType), 1u);

    const std::int64_t later = now + (node.sw->getCheckInterval() + 1) * 1000;
    session->lastReceiveTime = later;
    node.sw->_manageHost(*host, later, scan);
    EXPECT_EQ(countOf(node.sentTo(peer), kPingRequestType), 1u) << "again after checkInterval";

    node.deliver(peer.address(), RawPeer::datagram(kPingResponseType, PingResponse{"me", "B", 1, 2, 77}));
    EXPECT_EQ(session->peerSessionId, 77u);
    const std::int64_t latest = later + (node.sw->getCheckInterval() + 1) * 1000;
    session->lastReceiveTime = latest;
    node.sw->_manageHost(*host, latest, scan);
    EXPECT_EQ(countOf(node.sentTo(peer), kPingRequestType), 0u) << "alive with the id: no more pings";
}

// Every name a stranger sends from makes a host; were the round to look each up, knock at it and scan its
// ports, the stranger would choose how much the switch sends. It keeps the flags of such a host's sessions
// only, until the application adds the host.
TEST(P2PSwitchStrangerTest, TheRoundWorksForAStrangersHostOnlyOnceTheApplicationAddsIt) {
    OfflineSwitch node;
    RawPeer peer;
    P2PPortScan scan;
    node.deliver(peer.address(), RawPeer::datagram(kPingRequestType, PingRequest{"B", "", 1}));
    const Ref<_P2PSwitch_Impl::_Host> host = node.host("B");
    ASSERT_TRUE(host);
    peer.drain(20);
    // What would make the round send: an address the host announced, a dead direct session there, and a
    // public address to scan (a documentation address: the knocks go nowhere).
    node.sw->_setAnnouncedAddresses(host, {peer.address()});
    const auto session = node.sw->_getDirectSession(host, peer.address());
    ASSERT_TRUE(session);
    const SocketAddress publicAddress = SocketAddress::parse("192.0.2.1:40000");
    host->addScanAddress(publicAddress);
    const auto relayed = node.sw->_getTurningSession(host, "GS/192.0.2.2");
    const std::int64_t now = node.clock->steadyMicros();
    relayed->lastReceiveTime = now;

    node.sw->_manageHost(*host, now, scan);
    EXPECT_TRUE(relayed->alive) << "the flags are kept";
    EXPECT_FALSE(session->alive);
    EXPECT_TRUE(node.sentTo(peer, 50).empty()) << "neither knocked at nor pinged";
    EXPECT_EQ(scan.offset(publicAddress), 0u) << "not scanned";
    EXPECT_EQ(host->lastKnockTime, 0);
    EXPECT_EQ(host->lastFindTime, 0);

    node.sw->addHost("B");
    node.sw->_manageHost(*host, now, scan);
    const std::vector<RawPeer::Received> sent = node.sentTo(peer, 50);
    EXPECT_EQ(countOf(sent, kPingRequestType), 1u) << "its dead session is pinged";
    EXPECT_EQ(std::count_if(sent.begin(), sent.end(),
                            [](const auto& packet) { return packet.kind == P2PDatagram::Kind::Knock; }),
              1);
    EXPECT_EQ(scan.offset(publicAddress), 512u);
    EXPECT_EQ(host->lastFindTime, now);
}

TEST(RateLimitedLogTest, RepeatedLinesAreCutToTheLimitAndTheCountOfTheRestIsLogged) {
    std::mutex mutex;
    std::vector<std::string> lines;
    setLogSink([&](std::string_view tag, std::string_view message) {
        std::lock_guard guard(mutex);
        lines.push_back(std::string(tag) + " " + std::string(message));
    });
    RateLimitedLog log("RecvPingRequest", 3, 1'000'000);
    for (int i = 0; i < 1000; ++i)
        log.log("x" + std::to_string(i), 5'000'000 + i);
    log.log("later", 6'000'000);
    setLogSink({});
    const std::vector<std::string> expected{"RecvPingRequest x0", "RecvPingRequest x1", "RecvPingRequest x2",
                                            "RecvPingRequest 997 more lines like the next were left out",
                                            "RecvPingRequest later"};
    EXPECT_EQ(lines, expected);
}

} // namespace
} // namespace kit
