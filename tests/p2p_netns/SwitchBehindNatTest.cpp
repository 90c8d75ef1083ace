// Two switches behind real NAT routers (network namespaces, nftables masquerade) with the development name
// service in a "WAN" namespace between them. Each case prints how long the first direct delivery, or the
// fallback to the relay, took; the times are reported, not asserted.
#include "NatLab.h"
#include "nameservice/NameServiceServer.h"
#include "p2p/P2PSwitch.h"
#include "support/DevNameServiceParam.h"
#include "support/RecordingSwitchListener.h"

#include <chrono>
#include <cstdio>
#include <gtest/gtest.h>
#include <thread>

namespace netns {
namespace {

using kit::P2PSwitch;
using kit::P2PSwitchSendMode;
using kit::P2PSwitchSessionType;
using kit::Ref;
using Clock = std::chrono::steady_clock;
using Message = testsupport::RecordingSwitchListener::Message;

// Shorter than the application's 20000 / 5000 ms so that a dead path is noticed within seconds.
constexpr std::uint32_t kHostTimeoutMillis = 3000;
constexpr std::uint32_t kCheckIntervalMillis = 1000;
constexpr std::uint32_t kServicePort = 12000;
constexpr auto kGiveUp = std::chrono::seconds(40);

struct Peer {
    Ref<testsupport::RecordingSwitchListener> listener =
        std::make_shared<testsupport::RecordingSwitchListener>();
    Ref<P2PSwitch> sw;
};

// A switch made inside the namespace, so its sockets and threads live there.
Peer openSwitch(NatLab& lab, const std::string& ns, const std::string& name) {
    Peer peer;
    peer.sw = lab.namespaces.enter(ns, [&] {
        kit::P2PSwitchParam param;
        param.hostName = name;
        param.listener = peer.listener.get();
        param.listenerRef = Ref<kit::Referable>(peer.listener);
        param.hostTimeout = kHostTimeoutMillis;
        param.checkInterval = kCheckIntervalMillis;
        return P2PSwitch::create(param);
    });
    return peer;
}

bool connectService(Peer& peer) {
    return peer.sw->connectToService(testsupport::devNameServiceParam(NatLab::kServerAddress, kServicePort));
}

std::unique_ptr<devserver::NameServiceServer> startNameService(NatLab& lab, std::string& error) {
    return lab.namespaces.enter(lab.wan, [&] {
        devserver::NameServiceConfig config;
        config.listen = {kit::SocketAddress(kit::IPAddress::parse(NatLab::kServerAddress), kServicePort)};
        return devserver::NameServiceServer::start(config, error);
    });
}

// Sends numbered messages from one peer to the other in the application's mode every 50 ms until done holds
// for what has arrived; the time it took, or nothing after kGiveUp.
template <class Done>
std::optional<std::chrono::milliseconds> streamUntil(Peer& from, Peer& to, const std::string& toName,
                                                     int& sequence, Done done) {
    const auto start = Clock::now();
    while (Clock::now() - start < kGiveUp) {
        const std::string text = "message " + std::to_string(sequence++);
        from.sw->sendMessage(toName, 1, text.data(), static_cast<std::uint32_t>(text.size()),
                             P2PSwitchSendMode::DirectOrRelay);
        if (to.listener->waitFor([&](const std::vector<Message>& messages) { return done(messages); }, 50))
            return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start);
    }
    return std::nullopt;
}

std::size_t countBy(const std::vector<Message>& messages, P2PSwitchSessionType type, std::size_t from = 0) {
    std::size_t count = 0;
    for (std::size_t i = from; i < messages.size(); ++i)
        count += messages[i].sessionType == type ? 1 : 0;
    return count;
}

void report(const char* scenario, const char* event, std::optional<std::chrono::milliseconds> elapsed) {
    std::printf("[netns] %s: %s after %lld ms\n", scenario, event,
                elapsed ? static_cast<long long>(elapsed->count()) : -1LL);
    std::fflush(stdout);
}

class SwitchBehindNatTest : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string reason = NetworkNamespaces::unavailableReason();
        if (!reason.empty())
            GTEST_SKIP() << reason;
    }

    enum class PlaceOfB { BehindTheOtherNat, BesideA };

    // Peer A ("peer-a") and peer B ("peer-b" behind the other NAT, or "peer-a2" on A's LAN), registered with
    // the name service and knowing each other's name.
    void startPeers(NatLab::Mapping mapping, PlaceOfB place = PlaceOfB::BehindTheOtherNat) {
        lab = std::make_unique<NatLab>(mapping);
        ASSERT_TRUE(lab->ready()) << lab->namespaces.failures().front();
        std::string error;
        nameService = startNameService(*lab, error);
        ASSERT_TRUE(nameService) << error;
        const bool besideA = place == PlaceOfB::BesideA;
        nameOfB = besideA ? "peer-a2" : "peer-b";
        a = openSwitch(*lab, lab->peerA, "peer-a");
        b = openSwitch(*lab, besideA ? lab->peerA2 : lab->peerB, nameOfB);
        ASSERT_TRUE(a.sw && b.sw);
        ASSERT_TRUE(connectService(a) && connectService(b));
        a.sw->addHost(nameOfB);
        b.sw->addHost("peer-a");
    }
    void TearDown() override {
        // Switches first (their threads live in the namespaces), then the server, then the namespaces.
        if (a.sw)
            a.sw->close();
        if (b.sw)
            b.sw->close();
        nameService.reset();
        lab.reset();
    }

    std::unique_ptr<NatLab> lab;
    std::unique_ptr<devserver::NameServiceServer> nameService;
    Peer a, b;
    std::string nameOfB;
    int sequence = 0;
};

// The router does not loop its public address back, so the two reach each other only at the LAN addresses
// that each announces through the relay; those announcements vouch for the addresses.
TEST_F(SwitchBehindNatTest, PeersOnOneLanMeetAtTheAddressesTheyAnnounce) {
    startPeers(NatLab::Mapping::PortPreserving, PlaceOfB::BesideA);
    const auto elapsed = streamUntil(a, b, nameOfB, sequence, [](const std::vector<Message>& messages) {
        return countBy(messages, P2PSwitchSessionType::DirectUdp) > 0;
    });
    report("one LAN", "first direct delivery", elapsed);
    EXPECT_TRUE(elapsed);
}

TEST_F(SwitchBehindNatTest, PortPreservingNatsGetADirectPathByFindAndKnocks) {
    startPeers(NatLab::Mapping::PortPreserving);
    const auto elapsed = streamUntil(a, b, "peer-b", sequence, [](const std::vector<Message>& messages) {
        return countBy(messages, P2PSwitchSessionType::DirectUdp) > 0;
    });
    report("port-preserving NATs", "first direct delivery", elapsed);
    ASSERT_TRUE(elapsed);
    EXPECT_TRUE(a.sw->getHost("peer-b")->getDirectSessions().at(0));
}

TEST_F(SwitchBehindNatTest, FullyRandomNatsStillDeliverThroughTheRelay) {
    startPeers(NatLab::Mapping::FullyRandom);
    const auto first = streamUntil(a, b, "peer-b", sequence,
                                   [](const std::vector<Message>& messages) { return !messages.empty(); });
    report("fully random NATs", "first relayed delivery", first);
    ASSERT_TRUE(first);
    // Keep streaming for a while: everything keeps arriving, and all of it through the relay.
    const auto more = streamUntil(a, b, "peer-b", sequence,
                                  [](const std::vector<Message>& messages) { return messages.size() >= 60; });
    ASSERT_TRUE(more);
    EXPECT_EQ(countBy(b.listener->messages(), P2PSwitchSessionType::DirectUdp), 0u);
}

TEST_F(SwitchBehindNatTest, CutDirectPathFallsBackToTheRelay) {
    startPeers(NatLab::Mapping::PortPreserving);
    const auto direct = streamUntil(a, b, "peer-b", sequence, [](const std::vector<Message>& messages) {
        return countBy(messages, P2PSwitchSessionType::DirectUdp) > 0;
    });
    report("direct path cut mid-stream", "first direct delivery", direct);
    ASSERT_TRUE(direct);

    ASSERT_TRUE(lab->cutDirectPath()) << lab->namespaces.failures().front();
    const std::size_t before = b.listener->messages().size();
    const auto fallback = streamUntil(a, b, "peer-b", sequence, [&](const std::vector<Message>& messages) {
        return countBy(messages, P2PSwitchSessionType::TurningUdp, before) > 0;
    });
    report("direct path cut mid-stream", "first relayed delivery after the cut", fallback);
    ASSERT_TRUE(fallback);
    const std::size_t relayed = b.listener->messages().size();
    const auto goesOn = streamUntil(a, b, "peer-b", sequence, [&](const std::vector<Message>& messages) {
        return messages.size() >= relayed + 20;
    });
    EXPECT_TRUE(goesOn) << "delivery goes on through the relay";
}

} // namespace
} // namespace netns
