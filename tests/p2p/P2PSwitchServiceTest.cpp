// Services, found-host reports and relayed messages, against the development name service on loopback.
#include "HnsTestHarness.h"
#include "OfflineSwitch.h"
#include "nameservice/NameServiceServer.h"
#include "p2p/P2PSwitchControl.h"
#include "support/DevNameServiceParam.h"

#include <gtest/gtest.h>

namespace kit {
namespace {

// Fixture that starts the development name service on loopback and gives each test a fresh
// OfflineSwitch; the server is kept so tests can read its address or use it as a relay.
class P2PSwitchServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        devserver::NameServiceConfig config;
        // Port 0 lets the system pick a free port, which is read back from the running server once
        // it has started.
        config.listen = {SocketAddress(IPAddress::loopbackIPv4(), 0)};
        std::string error;
        server = devserver::NameServiceServer::start(config, error);
        ASSERT_TRUE(server) << error;
        port = server->addresses().at(0).port();
    }

    // Connects the switch to the service, expects exactly one "GS" client, and waits until that
    // client is connected. It returns null when no client exists, so callers must check the
    // result. The refusal test calls it again after each refusal to restore a working client.
    Ref<HnsClient> connectedClient() {
        EXPECT_TRUE(node.sw->connectToService(testsupport::devNameServiceParam("127.0.0.1", port)));
        auto clients = node.sw->getServiceClients("GS");
        EXPECT_EQ(clients.size(), 1u);
        if (clients.empty())
            return nullptr;
        // One tick before waiting; receiveUntil then pumps the node until the predicate holds, and
        // returns false if it never does.
        clients[0]->tick();
        EXPECT_TRUE(node.receiveUntil([&] { return clients[0]->isConnected(); }));
        return clients[0];
    }

    std::unique_ptr<devserver::NameServiceServer> server;
    std::uint32_t port = 0;
    OfflineSwitch node;
};

TEST_F(P2PSwitchServiceTest, LiteralAddressMakesOneClientOnceAndReportsTheConnection) {
    auto client = connectedClient();
    ASSERT_TRUE(client);
    // The client's name joins the "GS" label and the literal server address.
    EXPECT_EQ(client->name(), "GS/127.0.0.1");
    EXPECT_TRUE(node.listener->waitForConnectedServices(1, 0));

    // The switch's timing setters reach a client that already exists: 7000 and 700 show up on it
    // unchanged.
    node.sw->setHostTimeout(7000);
    node.sw->setCheckInterval(700);
    EXPECT_EQ(client->hostTimeout, 7000u);
    EXPECT_EQ(client->checkInterval, 700u);

    EXPECT_TRUE(node.sw->disconnectService("GS"));
    // The second disconnect finds no "GS" service left and returns false.
    EXPECT_FALSE(node.sw->disconnectService("GS"));
    EXPECT_FALSE(client->isOpened());
    EXPECT_TRUE(node.sw->getServiceClients("GS").empty());
}

TEST_F(P2PSwitchServiceTest, RefusedServiceReplacesTheWorkingOneWithNothing) {
    ASSERT_TRUE(connectedClient());
    // A refusal counts only if the connect fails and no "GS" client remains afterward. Each
    // refused parameter therefore also removes the working client that was connected before it.
    auto refused = [&](auto change) {
        P2PSwitchServiceParam param = testsupport::devNameServiceParam("127.0.0.1", port);
        change(param);
        return !node.sw->connectToService(param) && node.sw->getServiceClients("GS").empty();
    };
    EXPECT_TRUE(refused([](P2PSwitchServiceParam& param) { param.serverPort = 0; }));
    ASSERT_TRUE(connectedClient());
    EXPECT_TRUE(
        refused([](P2PSwitchServiceParam& param) { param.serverKey.modulus = CBigInt::fromHex("ff"); }));
    ASSERT_TRUE(connectedClient());
    EXPECT_TRUE(refused([](P2PSwitchServiceParam& param) { param.enabled = false; }));
    // Once the switch is closed, even the unchanged working parameter is refused.
    node.sw->close();
    EXPECT_FALSE(node.sw->connectToService(testsupport::devNameServiceParam("127.0.0.1", port)));
}

TEST_F(P2PSwitchServiceTest, FoundHostReportsFeedAddressListsAndTheTurningSession) {
    auto client = connectedClient();
    ASSERT_TRUE(client);
    HnsHostInfo info{"B", SocketAddress::parse("198.51.100.9:15000"), 2'000'000};
    node.sw->_onFoundHost(client.get(), info);
    EXPECT_FALSE(node.host("B")) << "a report makes no host";

    auto host = std::static_pointer_cast<_P2PSwitch_Impl::_Host>(node.sw->addHost("B"));
    // A report with an empty address and a negative age for a known host.
    node.sw->_onFoundHost(client.get(), {"B", SocketAddress(), -1});
    EXPECT_TRUE(host->turningSessions().empty()) << "a report without an address makes no turning session";

    node.sw->_onFoundHost(client.get(), info);
    // The same report twice still leaves one entry in each list, so repeated addresses are not
    // added again.
    node.sw->_onFoundHost(client.get(), info);
    EXPECT_EQ(host->pingAddresses(), std::vector<SocketAddress>{info.address});
    EXPECT_EQ(host->scanAddresses(), std::vector<SocketAddress>{info.address});
    auto turning = host->turningSessions();
    ASSERT_EQ(turning.size(), 1u);
    EXPECT_EQ(turning[0]->clientName, "GS/127.0.0.1");
    const std::int64_t seen = node.clock->steadyMicros() - 2'000'000;
    EXPECT_EQ(turning[0]->lastReceiveTime, seen);

    // An older sighting leaves the time; an IPv6 address makes no ping or scan address, and the IPv4 address
    // the report no longer gives is no longer pinged.
    node.sw->_onFoundHost(client.get(), {"B", SocketAddress::parse("[2001:db8::1]:15000"), 9'000'000});
    // A sighting 9 s old is older than the stored 2 s one, so the time is not moved back.
    EXPECT_EQ(turning[0]->lastReceiveTime, seen);
    EXPECT_TRUE(host->pingAddresses().empty());
    EXPECT_EQ(host->scanAddresses().size(), 1u);
}

TEST_F(P2PSwitchServiceTest, RelayedMessagesAndBroadcastsReachTheListener) {
    ASSERT_TRUE(connectedClient());
    // A second client registered as "B" on the same server, whose messages reach the node only
    // through the server's relay.
    hnstest::LoopbackHnsClient stranger("B", server->addresses().at(0));
    stranger.client->tick();
    ASSERT_TRUE(hnstest::pumpUntil({&stranger}, [&] { return stranger.client->isConnected(); }));

    const std::uint8_t hello[] = {'h', 'i'};
    stranger.client->sendMessage("me", 9, hello, 2);
    stranger.client->sendBroadcast(10, hello, 2);
    ASSERT_TRUE(node.receiveUntil([&] { return node.listener->messages().size() == 2; }));
    auto messages = node.listener->messages();
    EXPECT_EQ(messages[0].from, "B");
    EXPECT_EQ(messages[0].id, 9u);
    EXPECT_EQ(messages[0].sessionType, P2PSwitchSessionType::TurningUdp);
    EXPECT_FALSE(messages[0].broadcast);
    EXPECT_EQ(messages[1].data, "hi");
    EXPECT_TRUE(messages[1].broadcast);

    // The unknown sender became a host with a turning session through the client that relayed.
    auto host = node.host("B");
    ASSERT_TRUE(host);
    ASSERT_EQ(host->turningSessions().size(), 1u);
    // The session's receive time is the node's clock at the moment the relayed message was
    // handled.
    EXPECT_EQ(host->turningSessions()[0]->lastReceiveTime, node.clock->steadyMicros());

    // Its address request through the relay is answered through the relay.
    node.interfaces.push_back({"eth0", IPAddress::parse("10.0.0.5"), IPAddress::parse("255.255.255.0")});
    const std::uint8_t request[] = {static_cast<std::uint8_t>(P2PSwitchControlCode::RequestAddresses)};
    stranger.client->sendMessage("me", 0, request, 1);
    ASSERT_TRUE(node.receiveUntil([&] {
        // The stranger is pumped inside the node's predicate so that both sides make progress
        // while waiting.
        stranger.pump(1);
        std::lock_guard guard(stranger.listener.mutex);
        return !stranger.listener.messages.empty();
    }));
    std::lock_guard guard(stranger.listener.mutex);
    EXPECT_EQ(stranger.listener.messages[0].messageId, 0u);
    auto addresses =
        P2PSwitchControl::readAddresses(std::span(stranger.listener.messages[0].data).subspan(1));
    ASSERT_TRUE(addresses);
    EXPECT_EQ(*addresses,
              std::vector<SocketAddress>{SocketAddress(IPAddress::parse("10.0.0.5"), node.sw->port())});
}

} // namespace
} // namespace kit
