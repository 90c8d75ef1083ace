// Which way sendMessage takes, by the state of the host's sessions and of the name-service clients, with a
// real development name service on loopback carrying the relayed messages.
#include "HnsTestHarness.h"
#include "OfflineSwitch.h"
#include "nameservice/NameServiceServer.h"
#include "support/DevNameServiceParam.h"

#include <gtest/gtest.h>

namespace kit {
namespace {

// Outcome of one send: 'D' direct to the peer's address, 'T' through the host's turning session, 'R' relayed
// by the name service, '-' nothing sent (and false returned). T and R both arrive at the peer's name-service
// client.
struct Row {
    bool directAlive;
    bool peerIdKnown;
    bool turningAlive;
    bool clientConnected;
    const char* outcomeByMode; // modes 0 DirectOrTurning, 1 Direct, 2 Turning, 3 DirectOrRelay
};

const Row kRows[] = {
    {true, true, true, true, "DDTD"},    {true, true, true, false, "DD-D"},
    {true, true, false, true, "DD-D"},   {true, true, false, false, "DD-D"},
    {true, false, true, true, "T-TR"},   {true, false, true, false, "----"},
    {true, false, false, true, "---R"},  {true, false, false, false, "----"},
    {false, true, true, true, "T-TR"},   {false, true, true, false, "----"},
    {false, true, false, true, "---R"},  {false, true, false, false, "----"},
    {false, false, true, true, "T-TR"},  {false, false, true, false, "----"},
    {false, false, false, true, "---R"}, {false, false, false, false, "----"},
};

class NameServiceOnLoopback {
public:
    explicit NameServiceOnLoopback(std::vector<SocketAddress> listen = {
                                       SocketAddress(IPAddress::loopbackIPv4(), 0)}) {
        devserver::NameServiceConfig config;
        config.listen = std::move(listen);
        server = devserver::NameServiceServer::start(config, error);
    }
    SocketAddress address() const { return server->addresses().at(0); }

    std::string error;
    std::unique_ptr<devserver::NameServiceServer> server;
};

// Ticks the switch's clients and feeds it what arrives until every client is connected.
bool connectClients(OfflineSwitch& node, const std::string& service = "GS") {
    auto clients = node.sw->getServiceClients(service);
    for (const Ref<HnsClient>& client : clients)
        client->tick();
    for (int attempt = 0; attempt < 500; ++attempt) {
        if (std::all_of(clients.begin(), clients.end(),
                        [](const auto& client) { return client->isConnected(); }))
            return !clients.empty();
        node.sw->_receiveOnce();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
}

std::size_t relayedCount(hnstest::LoopbackHnsClient& peer, std::int64_t waitMillis) {
    peer.pump(waitMillis);
    std::lock_guard guard(peer.listener.mutex);
    return peer.listener.messages.size() + peer.listener.broadcasts.size();
}

TEST(P2PSwitchSendModeTest, ModeTable) {
    NameServiceOnLoopback nameService;
    ASSERT_TRUE(nameService.server) << nameService.error;
    hnstest::LoopbackHnsClient peerClient("B", nameService.address());
    peerClient.client->tick();
    ASSERT_TRUE(hnstest::pumpUntil({&peerClient}, [&] { return peerClient.client->isConnected(); }));
    const std::string clientName = "GS/127.0.0.1";

    for (const Row& row : kRows) {
        SCOPED_TRACE(::testing::Message() << "direct alive " << row.directAlive << ", peer id "
                                          << row.peerIdKnown << ", turning alive " << row.turningAlive
                                          << ", client connected " << row.clientConnected);
        OfflineSwitch node;
        RawPeer peerAddress;
        if (row.clientConnected) {
            ASSERT_TRUE(node.sw->connectToService(
                testsupport::devNameServiceParam("127.0.0.1", nameService.address().port())));
            ASSERT_TRUE(connectClients(node));
        }
        auto host = std::static_pointer_cast<_P2PSwitch_Impl::_Host>(node.sw->addHost("B"));
        auto direct = node.sw->_getDirectSession(host, peerAddress.address());
        direct->alive = row.directAlive;
        direct->peerSessionId = row.peerIdKnown ? 1234 : 0;
        node.sw->_getTurningSession(host, clientName)->alive = row.turningAlive;

        for (std::uint32_t mode = 0; mode < 4; ++mode) {
            SCOPED_TRACE(::testing::Message() << "mode " << mode);
            const char expected = row.outcomeByMode[mode];
            const std::size_t relayedBefore = relayedCount(peerClient, 0);
            const char data[] = "m";
            EXPECT_EQ(node.sw->sendMessage("B", 100 + mode, data, 1, static_cast<P2PSwitchSendMode>(mode)),
                      expected != '-');
            const bool relayExpected = expected == 'T' || expected == 'R';
            std::size_t directArrived = peerAddress.receive(expected == 'D' ? 2000 : 10) ? 1 : 0;
            directArrived += peerAddress.drain(1).size();
            if (relayExpected)
                hnstest::pumpUntil({&peerClient},
                                   [&] { return relayedCount(peerClient, 0) > relayedBefore; });
            const std::size_t relayedArrived = relayedCount(peerClient, 10) - relayedBefore;
            EXPECT_EQ(directArrived, expected == 'D' ? 1u : 0u);
            EXPECT_EQ(relayedArrived, relayExpected ? 1u : 0u);
        }
        // An unknown mode sends nothing.
        EXPECT_FALSE(node.sw->sendMessage("B", 1, "m", 1, static_cast<P2PSwitchSendMode>(4)));
    }
}

TEST(P2PSwitchSendModeTest, SeveralConnectedClientsRelayEachMessageAndBroadcastOnce) {
    // Two servers stand for the addresses of one service: the switch holds a connected client for each, and
    // the peer is registered with both, so every copy the switch sends would arrive.
    NameServiceOnLoopback first;
    NameServiceOnLoopback second({SocketAddress(IPAddress::parse("127.0.0.2"), 0)});
    ASSERT_TRUE(first.server && second.server) << first.error << second.error;
    hnstest::LoopbackHnsClient peerViaFirst("B", first.address());
    hnstest::LoopbackHnsClient peerViaSecond("B", second.address());
    peerViaFirst.client->tick();
    peerViaSecond.client->tick();
    ASSERT_TRUE(hnstest::pumpUntil({&peerViaFirst, &peerViaSecond}, [&] {
        return peerViaFirst.client->isConnected() && peerViaSecond.client->isConnected();
    }));

    OfflineSwitch node;
    P2PSwitchServiceParam secondService =
        testsupport::devNameServiceParam("127.0.0.2", second.address().port());
    secondService.name = "GS2";
    ASSERT_TRUE(
        node.sw->connectToService(testsupport::devNameServiceParam("127.0.0.1", first.address().port())));
    ASSERT_TRUE(node.sw->connectToService(secondService));
    ASSERT_TRUE(connectClients(node, "GS"));
    ASSERT_TRUE(connectClients(node, "GS2"));
    node.sw->addHost("B");

    EXPECT_TRUE(node.sw->sendMessage("B", 5, "x", 1, P2PSwitchSendMode::DirectOrRelay));
    node.sw->sendBroadcast(6, "y", 1);
    auto delivered = [&](std::int64_t waitMillis) {
        return relayedCount(peerViaFirst, waitMillis) + relayedCount(peerViaSecond, waitMillis);
    };
    EXPECT_TRUE(hnstest::pumpUntil({}, [&] { return delivered(5) >= 2; }));
    EXPECT_EQ(delivered(200), 2u) << "one message and one broadcast, no second copies";
}

} // namespace
} // namespace kit
