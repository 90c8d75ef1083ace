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
    return !clients.empty() && node.receiveUntil([&] {
        return std::all_of(clients.begin(), clients.end(),
                           [](const auto& client) { return client->isConnected(); });
    });
}

// The message id of the markers below, which no send under test uses.
constexpr std::uint64_t kMarkerId = 999;

// Data messages that reached the peer's address directly, once nothing more can be on its way.
std::size_t directlyArrived(OfflineSwitch& node, RawPeer& peer) {
    const auto before = node.receivedBeforeKnockAnswer(peer);
    EXPECT_TRUE(before) << "the answer to the knock never came";
    return before
               ? static_cast<std::size_t>(std::count_if(
                     before->begin(), before->end(),
                     [](const RawPeer::Received& received) {
                         return received.type == static_cast<std::uint8_t>(P2PSwitchPacketType::DataMessage);
                     }))
               : 0;
}

// What reached the peer's name-service clients relayed (messages and broadcasts) before a marker message that
// each of the switch's clients of those services sends after it: a name service relays in order, so once
// every peer has its marker, nothing earlier is still on its way. Forgets what it counted.
std::size_t relayedBeforeMarkers(OfflineSwitch& node, const std::vector<std::string>& services,
                                 std::initializer_list<hnstest::LoopbackHnsClient*> peers) {
    const std::uint8_t marker[] = {'!'};
    for (const std::string& service : services)
        for (const Ref<HnsClient>& client : node.sw->getServiceClients(service))
            client->sendMessage("B", kMarkerId, marker, 1);
    const auto isMarker = [](const hnstest::Relayed& relayed) { return relayed.messageId == kMarkerId; };
    const bool markersIn = hnstest::pumpUntil(peers, [&] {
        return std::all_of(peers.begin(), peers.end(), [&](hnstest::LoopbackHnsClient* peer) {
            std::lock_guard guard(peer->listener.mutex);
            return std::any_of(peer->listener.messages.begin(), peer->listener.messages.end(), isMarker);
        });
    });
    EXPECT_TRUE(markersIn) << "a marker never came";
    std::size_t relayed = 0;
    for (hnstest::LoopbackHnsClient* peer : peers) {
        std::lock_guard guard(peer->listener.mutex);
        relayed += peer->listener.broadcasts.size() + peer->listener.messages.size() -
                   static_cast<std::size_t>(std::count_if(peer->listener.messages.begin(),
                                                          peer->listener.messages.end(), isMarker));
        peer->listener.messages.clear();
        peer->listener.broadcasts.clear();
    }
    return relayed;
}

TEST(P2PSwitchSendModeTest, ModeTable) {
    NameServiceOnLoopback nameService;
    ASSERT_TRUE(nameService.server) << nameService.error;
    hnstest::LoopbackHnsClient peerClient("B", nameService.address());
    peerClient.client->tick();
    ASSERT_TRUE(hnstest::pumpUntil({&peerClient}, [&] { return peerClient.client->isConnected(); }));
    const std::string clientName = "GS/127.0.0.1";

    int rowNumber = 0;
    for (const Row& row : kRows) {
        SCOPED_TRACE(::testing::Message() << "direct alive " << row.directAlive << ", peer id "
                                          << row.peerIdKnown << ", turning alive " << row.turningAlive
                                          << ", client connected " << row.clientConnected);
        // A switch of its own name for each row: the name service keeps a name with the earlier row's
        // switch, on another port, for a while after it closed.
        OfflineSwitch node("me" + std::to_string(++rowNumber));
        RawPeer peerAddress;
        if (row.clientConnected) {
            ASSERT_TRUE(node.sw->connectToService(
                testsupport::devNameServiceParam("127.0.0.1", nameService.address().port())));
            ASSERT_TRUE(connectClients(node));
        }
        auto host = std::static_pointer_cast<_P2PSwitch_Impl::_Host>(node.sw->addHost("B"));
        node.sw->_setAnnouncedAddresses(host, {peerAddress.address()});
        auto direct = node.sw->_getDirectSession(host, peerAddress.address());
        direct->alive = row.directAlive;
        direct->peerSessionId = row.peerIdKnown ? 1234 : 0;
        node.sw->_getTurningSession(host, clientName)->alive = row.turningAlive;

        for (std::uint32_t mode = 0; mode < 4; ++mode) {
            SCOPED_TRACE(::testing::Message() << "mode " << mode);
            const char expected = row.outcomeByMode[mode];
            const char data[] = "m";
            EXPECT_EQ(node.sw->sendMessage("B", 100 + mode, data, 1, static_cast<P2PSwitchSendMode>(mode)),
                      expected != '-');
            // Without a connected client nothing of this switch can reach the name service.
            const std::size_t relayedArrived =
                row.clientConnected ? relayedBeforeMarkers(node, {"GS"}, {&peerClient}) : 0;
            EXPECT_EQ(directlyArrived(node, peerAddress), expected == 'D' ? 1u : 0u);
            EXPECT_EQ(relayedArrived, expected == 'T' || expected == 'R' ? 1u : 0u);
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
    EXPECT_EQ(relayedBeforeMarkers(node, {"GS", "GS2"}, {&peerViaFirst, &peerViaSecond}), 2u)
        << "one message and one broadcast, no second copies";
}

} // namespace
} // namespace kit
