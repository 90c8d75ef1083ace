// Name-service clients against the development name service, over real UDP on loopback.

#include "HnsTestHarness.h"
#include "kit/MemoryWriter.h"
#include "nameservice/NameServiceServer.h"

#include <gtest/gtest.h>

namespace hnstest {
namespace {

using Bytes = std::vector<std::uint8_t>;

// Each test gets a fresh server on a port the system picks, a server clock the test moves by hand,
// and two clients, alice and bob, each with its own manual clock; neither registers until a test
// connects it.
class HnsNameServiceTest : public ::testing::Test {
protected:
    void SetUp() override {
        devserver::NameServiceConfig config;
        config.listen = {kit::SocketAddress(kit::IPAddress::loopbackIPv4(), 0)};
        // Sessions silent for longer than this expire on the server;
        // SilentSessionsExpireOnTheServer steps the server clock across this limit.
        config.sessionTimeoutMillis = 30000;
        config.clock = serverClock;
        std::string error;
        server = devserver::NameServiceServer::start(config, error);
        ASSERT_TRUE(server) << error;
        address = server->addresses().at(0);
        alice = std::make_unique<LoopbackHnsClient>("alice", address);
        bob = std::make_unique<LoopbackHnsClient>("bob", address);
    }

    // Waits for a new onConnected report rather than reading isConnected, so a client that has
    // already connected once must report a second connection for this to succeed.
    bool connect(LoopbackHnsClient& client) {
        const int before = connectedCount(client);
        client.client->tick();
        return pumpUntil({&client}, [&] { return connectedCount(client) > before; });
    }
    // Takes the same mutex the listener's callbacks take before they record anything.
    static int connectedCount(LoopbackHnsClient& client) {
        std::lock_guard guard(client.listener.mutex);
        return client.listener.connected;
    }
    static std::size_t messageCount(LoopbackHnsClient& client) {
        std::lock_guard guard(client.listener.mutex);
        return client.listener.messages.size();
    }

    kit::Ref<testsupport::ManualClockSource> serverClock = std::make_shared<testsupport::ManualClockSource>();
    std::unique_ptr<devserver::NameServiceServer> server;
    kit::SocketAddress address;
    std::unique_ptr<LoopbackHnsClient> alice;
    std::unique_ptr<LoopbackHnsClient> bob;
};

TEST_F(HnsNameServiceTest, TwoClientsRegisterFindEachOtherAndRelayMessages) {
    ASSERT_TRUE(connect(*alice));
    ASSERT_TRUE(connect(*bob));
    EXPECT_EQ(server->sessionCount(), 2u);
    // The server sends back the address it saw the registration come from, which on loopback is
    // the client's own socket address.
    EXPECT_EQ(alice->client->reflexiveAddress(), alice->address());

    alice->client->findHost("bob");
    alice->client->findHost("nobody");
    // An unregistered name still gets an answer: an invalid address and an age of -1, which is how
    // a miss differs from a hit.
    ASSERT_TRUE(pumpUntil({alice.get()}, [&] { return alice->listener.foundCount() == 2; }));
    EXPECT_EQ(alice->listener.found[0].hostName, "bob");
    EXPECT_EQ(alice->listener.found[0].address, bob->address());
    EXPECT_GE(alice->listener.found[0].age, 0);
    EXPECT_EQ(alice->listener.found[1].hostName, "nobody");
    EXPECT_FALSE(alice->listener.found[1].address.isValid());
    EXPECT_EQ(alice->listener.found[1].age, -1);

    const std::string hello = "hello, bob";
    alice->client->sendMessage("bob", 1, reinterpret_cast<const std::uint8_t*>(hello.data()),
                               static_cast<std::uint32_t>(hello.size()));
    // An empty message with null data is still relayed, and it arrives with no data.
    alice->client->sendMessage("bob", 2, nullptr, 0);
    ASSERT_TRUE(pumpUntil({bob.get()}, [&] { return messageCount(*bob) == 2; }));
    EXPECT_EQ(bob->listener.messages[0].sender, "alice") << "the sender's registered name";
    EXPECT_EQ(bob->listener.messages[0].messageId, 1u);
    EXPECT_EQ(std::string(bob->listener.messages[0].data.begin(), bob->listener.messages[0].data.end()),
              hello);
    EXPECT_TRUE(bob->listener.messages[1].data.empty());

    const std::uint8_t everyone[] = {'h', 'i'};
    bob->client->sendBroadcast(136329490, everyone, 2);
    ASSERT_TRUE(pumpUntil({alice.get()}, [&] {
        std::lock_guard guard(alice->listener.mutex);
        return !alice->listener.broadcasts.empty();
    }));
    EXPECT_EQ(alice->listener.broadcasts[0].sender, "bob");
    EXPECT_EQ(alice->listener.broadcasts[0].messageId, 136329490u);
    // Pumps bob for 50 ms so that a broadcast echoed back to him would have had time to arrive
    // before the check.
    bob->pump(50);
    EXPECT_TRUE(bob->listener.broadcasts.empty()) << "not back to the sender";
}

TEST_F(HnsNameServiceTest, KeepAliveBringsTheServerTime) {
    ASSERT_TRUE(connect(*alice));
    // Registering alone leaves the server time at 0; it is set only when a keep-alive is answered.
    EXPECT_EQ(alice->client->getServerTime(), 0);
    // 5001 ms is just past the 5000 ms checkInterval the harness sets, so the next tick sends a
    // keep-alive.
    alice->clock->advanceMillis(5001);
    alice->client->tick();
    ASSERT_TRUE(pumpUntil({alice.get()}, [&] {
        std::lock_guard guard(alice->listener.mutex);
        return !alice->listener.serverTimes.empty();
    }));
    EXPECT_EQ(alice->listener.serverTimes[0].first, serverClock->now());
    EXPECT_EQ(alice->client->getServerTime(), serverClock->now());
    EXPECT_TRUE(alice->client->isConnected());
}

TEST_F(HnsNameServiceTest, UnknownSessionMakesTheClientRegisterAgain) {
    ASSERT_TRUE(connect(*alice));
    // The server drops alice's session and tells her it is unknown. She registers again without
    // any tick from the test, so the connection count reaches 2.
    ASSERT_TRUE(server->sendUnknownSession("alice"));
    EXPECT_EQ(server->sessionCount(), 0u);
    ASSERT_TRUE(pumpUntil({alice.get()}, [&] { return connectedCount(*alice) == 2; }));
    EXPECT_EQ(server->sessionCount(), 1u);
    EXPECT_FALSE(server->sendUnknownSession("nobody"));
}

TEST_F(HnsNameServiceTest, ClientRecoversAfterTheServerWasSilentPastTheHostTimeout) {
    ASSERT_TRUE(connect(*alice));
    server->setAnswering(false);
    // With answers switched off, 20000 ms on alice's clock reaches the harness's 20000 ms
    // hostTimeout, so the client counts itself disconnected.
    alice->clock->advanceMillis(20000);
    EXPECT_FALSE(alice->client->isConnected());
    alice->client->tick(); // a new init, unanswered
    alice->pump(50);
    // The unanswered init leaves the count at 1, from the first connection.
    EXPECT_EQ(connectedCount(*alice), 1);

    server->setAnswering(true);
    // From now on the server reports this address, and the client takes it as its reflexive
    // address.
    server->setReportedAddress("198.51.100.7:1234");
    alice->clock->advanceMillis(5001);
    // connect needs a second onConnected report, because the count already stands at 1.
    ASSERT_TRUE(connect(*alice));
    EXPECT_TRUE(alice->client->isConnected());
    EXPECT_EQ(alice->client->reflexiveAddress(), kit::SocketAddress::parse("198.51.100.7:1234"));
}

TEST_F(HnsNameServiceTest, InjectedInnerMessagesReachTheListener) {
    ASSERT_TRUE(connect(*alice));
    kit::MemoryWriter broadcast;
    broadcast.writeU8(14);
    broadcast.writeString("mallory");
    broadcast.writeU64(3);
    // The hand-written bytes travel inside alice's session, and her client parses them as a
    // broadcast carrying a sender and an id but no data.
    ASSERT_TRUE(server->sendInnerMessage("alice", broadcast.bytes()));
    ASSERT_TRUE(pumpUntil({alice.get()}, [&] {
        std::lock_guard guard(alice->listener.mutex);
        return !alice->listener.broadcasts.empty();
    }));
    EXPECT_EQ(alice->listener.broadcasts[0].sender, "mallory");
    EXPECT_TRUE(alice->listener.broadcasts[0].data.empty());
}

TEST_F(HnsNameServiceTest, SilentSessionsExpireOnTheServer) {
    ASSERT_TRUE(connect(*alice));
    ASSERT_TRUE(connect(*bob));
    serverClock->advanceMillis(20000);
    alice->clock->advanceMillis(5001);
    alice->client->tick(); // alice's keep-alive renews her session, bob stays silent
    ASSERT_TRUE(pumpUntil({alice.get()}, [&] {
        std::lock_guard guard(alice->listener.mutex);
        return !alice->listener.serverTimes.empty();
    }));
    // Bob has now been silent for 30001 ms, past the 30000 ms timeout. Alice, whose keep-alive
    // came 10001 ms ago, is still within it.
    serverClock->advanceMillis(10001);
    alice->client->findHost("bob");
    ASSERT_TRUE(pumpUntil({alice.get()}, [&] { return alice->listener.foundCount() == 1; }));
    EXPECT_FALSE(alice->listener.found[0].address.isValid());
    // The failed look-up and the count of 1 show that only bob's session expired.
    EXPECT_EQ(server->sessionCount(), 1u);
}

TEST(NameServiceServerTest, RefusesAnAddressAlreadyInUse) {
    devserver::NameServiceConfig config;
    config.listen = {kit::SocketAddress(kit::IPAddress::loopbackIPv4(), 0)};
    std::string error;
    const auto first = devserver::NameServiceServer::start(config, error);
    ASSERT_TRUE(first) << error;
    // addresses() gives the real port chosen in place of port 0, so the second server asks for
    // exactly the address the first one holds.
    config.listen = first->addresses();
    EXPECT_FALSE(devserver::NameServiceServer::start(config, error));
    // The error message must name the refused address.
    EXPECT_NE(error.find(config.listen[0].toString()), std::string::npos);
}

} // namespace
} // namespace hnstest
