// The development name service with the defaults the program runs it with, over real UDP on loopback: a
// flood of registrations from one source leaves room for everyone else, and a host's name goes to another
// address only after the host has been silent for three of the application's keep-alive intervals.

#include "HnsTestHarness.h"
#include "kit/Sha256.h"
#include "nameservice/NameServiceServer.h"
#include "p2p/HnsPacketBuilder.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <string>

namespace hnstest {
namespace {

// A sender on 127.0.0.2 that registers names by hand, as a flooder or a name thief would: a source apart from
// the clients of the harness, which sit on 127.0.0.1.
class RawRegistrar {
public:
    explicit RawRegistrar(const kit::SocketAddress& server) : server_(server) {
        socket_->bind(kit::SocketAddress(kit::IPAddress::fromIPv4Value(0x7F000002), 0));
    }

    void registerName(const std::string& hostName) {
        kit::HnsPacketBuilder packet(kit::HnsPacketType::InitializeSession);
        packet.plaintext().writeString(hostName);
        packet.plaintext().writeString("");
        const auto datagram = packet.seal(cipher_, kit::HnsWire::randomIv());
        socket_->sendTo(server_, datagram.data(), datagram.size());
    }

    kit::SocketAddress address() const { return socket_->localAddress(); }

private:
    kit::SocketAddress server_;
    kit::Ref<kit::Socket> socket_ = kit::Socket::create(kit::IPAddress::Family::IPv4);
    kit::Aes256Cbc cipher_{kit::sha256(kit::HnsDefaults::kServiceKey)};
};

class HnsNameServiceDefaultsTest : public ::testing::Test {
protected:
    void SetUp() override {
        config.listen = {kit::SocketAddress(kit::IPAddress::loopbackIPv4(), 0)};
        config.clock = serverClock;
        std::string error;
        server = devserver::NameServiceServer::start(config, error);
        ASSERT_TRUE(server) << error;
        address = server->addresses().at(0);
        observer = std::make_unique<LoopbackHnsClient>("observer", address);
        registrar = std::make_unique<RawRegistrar>(address);
        ASSERT_TRUE(connect(*observer));
    }

    static bool connect(LoopbackHnsClient& client) {
        client.client->tick();
        return pumpUntil({&client}, [&] { return client.client->isConnected(); });
    }

    // Where the service says the host is. The service reads its socket in order, so everything sent to it
    // before this look-up has been handled when the answer comes.
    kit::SocketAddress lookUp(const std::string& hostName) {
        RecordingListener& heard = observer->listener;
        const std::size_t before = heard.foundCount();
        observer->client->findHost(hostName);
        if (!pumpUntil({observer.get()}, [&] { return heard.foundCount() > before; })) {
            ADD_FAILURE() << "no answer to the look-up of " << hostName;
            return {};
        }
        std::lock_guard guard(heard.mutex);
        return heard.found.back().address;
    }

    devserver::NameServiceConfig config;
    kit::Ref<testsupport::ManualClockSource> serverClock = std::make_shared<testsupport::ManualClockSource>();
    std::unique_ptr<devserver::NameServiceServer> server;
    kit::SocketAddress address;
    std::unique_ptr<LoopbackHnsClient> observer;
    std::unique_ptr<RawRegistrar> registrar;
};

TEST_F(HnsNameServiceDefaultsTest, AFloodOfRegistrationsFromOneSourceDoesNotShutOutAnother) {
    // As many names as the table holds, in batches that the service's socket buffer takes whole: each batch
    // is handled before the next is sent. No time passes on the service, so every session stays live.
    constexpr std::size_t kBatch = 64;
    for (std::size_t sent = 0; sent < config.maxSessions;) {
        for (const std::size_t end = std::min(sent + kBatch, config.maxSessions); sent < end; ++sent) {
            registrar->registerName("flood" + std::to_string(sent));
        }
        lookUp("flood0");
    }
    EXPECT_EQ(server->sessionCount(), 1 + config.maxSessionsPerSource)
        << "the observer and the flood's share";

    LoopbackHnsClient newcomer("newcomer", address);
    EXPECT_TRUE(connect(newcomer)) << "the newcomer was refused";
    EXPECT_EQ(lookUp("newcomer").toString(), newcomer.address().toString());
}

TEST_F(HnsNameServiceDefaultsTest, ANameGoesElsewhereOnlyAfterThreeKeepAliveIntervalsOfSilence) {
    LoopbackHnsClient holder("host", address);
    ASSERT_TRUE(connect(holder));

    // The application sends a keep-alive every 5 s: a host that has missed two is still the name's holder.
    serverClock->advanceMillis(15000);
    registrar->registerName("host");
    EXPECT_EQ(lookUp("host").toString(), holder.address().toString())
        << "taken from a host silent for exactly 15 s";

    serverClock->advanceMillis(1);
    registrar->registerName("host");
    EXPECT_EQ(lookUp("host").toString(), registrar->address().toString())
        << "still refused after 15 s of silence";
}

} // namespace
} // namespace hnstest
