// A real switch on loopback under a flood of knocks and forged pings from many sources: its tables stay
// bounded, and once the flood is over a new peer joins it as before.
#include "RawPeer.h"
#include "kit/Logger.h"
#include "p2p/P2PSwitchImpl.h"
#include "p2p/P2PSwitchPackets.h"
#include "support/Eventually.h"
#include "support/RecordingSwitchListener.h"

#include <gtest/gtest.h>
#include <thread>

namespace kit {
namespace {

// Short, but longer than a management round (about 1.5 s), so a session that answers stays alive.
constexpr std::uint32_t kHostTimeoutMillis = 3000;
constexpr std::uint32_t kCheckIntervalMillis = 1000;
// Sized for a two-core machine: the knocks take well under a second to send.
constexpr int kKnocks = 100'000;
constexpr int kForgedNames = 500;
constexpr int kSources = 8;

struct FloodedSwitch {
    explicit FloodedSwitch(const std::string& name) {
        P2PSwitchParam param;
        param.hostName = name;
        param.port = 0;
        param.listener = listener.get();
        param.listenerRef = Ref<Referable>(listener);
        param.hostTimeout = kHostTimeoutMillis;
        param.checkInterval = kCheckIntervalMillis;
        param.interfaceNames = {"lo"};
        sw = std::static_pointer_cast<_P2PSwitch_Impl>(P2PSwitch::create(param));
    }
    ~FloodedSwitch() {
        if (sw)
            sw->close();
    }
    SocketAddress address() const { return SocketAddress(IPAddress::loopbackIPv4(), sw->port()); }

    const Ref<testsupport::RecordingSwitchListener> listener =
        std::make_shared<testsupport::RecordingSwitchListener>();
    Ref<_P2PSwitch_Impl> sw;
};

using testsupport::eventually;

// Sockets on several loopback addresses, standing in for forged sources.
std::vector<Ref<Socket>> floodSources() {
    std::vector<Ref<Socket>> sources;
    for (int i = 0; i < kSources; ++i) {
        Ref<Socket> socket = Socket::create(IPAddress::Family::IPv4);
        socket->bind(SocketAddress(IPAddress::parse("127.0.0." + std::to_string(10 + i)), 0));
        sources.push_back(socket);
    }
    return sources;
}

TEST(P2PSwitchFloodTest, AfterAFloodOfKnocksAndForgedPingsANewPeerStillJoins) {
    setLogSink([](std::string_view, std::string_view) {});
    FloodedSwitch target("target");
    ASSERT_TRUE(target.sw);
    const std::vector<Ref<Socket>> sources = floodSources();
    const std::uint8_t knock = 0x01;
    std::size_t mostHosts = 0;
    for (int i = 0; i < kKnocks; ++i) {
        sources[i % kSources]->sendTo(target.address(), &knock, 1);
        if (i % (kKnocks / kForgedNames) == 0) {
            const int n = i / (kKnocks / kForgedNames);
            const RawPeer::Bytes ping = RawPeer::datagram(P2PSwitchPacketType::PingRequest,
                                                          PingRequest{"forged" + std::to_string(n), "", n});
            sources[n % kSources]->sendTo(target.address(), ping.data(), ping.size());
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        if (i % 10'000 == 0)
            mostHosts = std::max(mostHosts, target.sw->_hostsSnapshot().size());
    }
    EXPECT_TRUE(eventually([&] { return !target.sw->_hostsSnapshot().empty(); }))
        << "the forged pings arrived";
    EXPECT_LE(mostHosts, _P2PSwitch_Impl::kMaxHosts);

    // The strangers' hosts go once silent for hostTimeout; a newcomer joins and talks directly.
    FloodedSwitch newcomer("newcomer");
    auto host = std::static_pointer_cast<_P2PSwitch_Impl::_Host>(newcomer.sw->addHost("target"));
    newcomer.sw->_setAnnouncedAddresses(host, {target.address()});
    target.sw->_setAnnouncedAddresses(
        std::static_pointer_cast<_P2PSwitch_Impl::_Host>(target.sw->addHost("newcomer")),
        {newcomer.address()});
    const std::string text = "hello";
    EXPECT_TRUE(eventually([&] {
        newcomer.sw->sendMessage("target", 5, text.data(), static_cast<std::uint32_t>(text.size()),
                                 P2PSwitchSendMode::Direct);
        return !target.listener->messages().empty();
    }));
    EXPECT_TRUE(eventually([&] { return target.sw->_hostsSnapshot().size() == 1; }))
        << "only the newcomer is left";
    setLogSink({});
}

} // namespace
} // namespace kit
