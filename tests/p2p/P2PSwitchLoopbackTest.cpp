/*
 * Runs real switches with their own threads on loopback ports and checks them end to end. Pairs
 * told each other's IPv4 or IPv6 address exchange direct messages, the largest message passes and
 * a larger one is refused, and a taken port makes create fail and log why. Host and send calls
 * refuse bad input and a closed switch, and a listener may close its switch from inside a message
 * call. Delivery takes a few rounds, so sends are repeated until the listener records the message.
 */
#include "LiveSwitch.h"
#include "kit/Logger.h"
#include "support/Eventually.h"
#include "support/RecordingSwitchListener.h"

#include <algorithm>
#include <array>
#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>
#include <string>
#include <thread>

namespace kit {
namespace {

using testsupport::eventually;

// A match needs both the sender's name and the exact payload text.
bool hasMessage(const std::vector<testsupport::RecordingSwitchListener::Message>& messages,
                const std::string& from, const std::string& data) {
    return std::any_of(messages.begin(), messages.end(),
                       [&](const auto& message) { return message.from == from && message.data == data; });
}

// Sends again every 100 ms until a message from `from` with that text reaches the listener, for at most
// timeoutMillis; returns as soon as it arrives.
template <class Send>
bool sendUntilHeard(Send send, testsupport::RecordingSwitchListener& listener, const std::string& from,
                    const std::string& text, std::int64_t timeoutMillis = 15000) {
    // With the default 15000 ms this sends at most 151 times, each followed by a wait of up to 100
    // ms on the listener.
    for (std::int64_t waited = 0; waited <= timeoutMillis; waited += 100) {
        send();
        if (listener.waitFor([&](const auto& messages) { return hasMessage(messages, from, text); }, 100))
            return true;
    }
    return false;
}

// True once nothing holds the UDP port on loopback any more: whoever had it has closed its socket.
bool portIsFree(std::uint32_t port) {
    const Ref<Socket> probe = Socket::create(IPAddress::Family::IPv4);
    // Binding succeeds only while no socket holds the port; a null probe counts as not free.
    return probe && probe->bind(SocketAddress(IPAddress::loopbackIPv4(), port));
}

TEST(P2PSwitchLoopbackTest, ThreeSwitchesFindEachOtherAndExchangeDirectly) {
    std::array<LiveSwitch, 3> nodes{LiveSwitch("alpha"), LiveSwitch("beta"), LiveSwitch("gamma")};
    for (auto& node : nodes)
        ASSERT_TRUE(node.sw);
    // Each of the three learns the other two, six calls in all, so every pair knows each other
    // from both sides.
    for (auto& node : nodes)
        for (auto& other : nodes)
            if (&node != &other)
                node.learn(other);

    // Knock, ping and answer take a round or two; retry until every pair has a direct path.
    for (auto& node : nodes) {
        for (auto& other : nodes) {
            if (&node == &other)
                continue;
            const std::string name = node.sw->hostName();
            const std::string text = "from " + name;
            // Each ordered pair is tried, six messages in all, each carrying its sender's name so
            // hasMessage can tell them apart.
            const bool arrived = sendUntilHeard(
                [&] {
                    node.sw->sendMessage(other.sw->hostName(), 7, text.data(),
                                         static_cast<std::uint32_t>(text.size()), P2PSwitchSendMode::Direct);
                },
                *other.listener, name, text);
            EXPECT_TRUE(arrived) << name << " to " << other.sw->hostName();
        }
    }
    // Every message seen carried id 7 and arrived over a direct UDP session.
    for (auto& node : nodes)
        for (const auto& message : node.listener->messages()) {
            EXPECT_EQ(message.id, 7u);
            EXPECT_EQ(message.sessionType, P2PSwitchSessionType::DirectUdp);
        }

    // The largest payload goes through; one byte more is refused.
    const std::string big(P2PSwitch::kMaxMessageSize, 'z');
    // big is kMaxMessageSize long and the check compares against all of it, so this passes only
    // while that limit is 5000.
    EXPECT_TRUE(nodes[0].sw->sendMessage("beta", 9, big.data(), 5000, P2PSwitchSendMode::Direct));
    EXPECT_TRUE(
        nodes[1].listener->waitFor([&](const auto& messages) { return hasMessage(messages, "alpha", big); }));
    EXPECT_FALSE(nodes[0].sw->sendMessage("beta", 9, big.data(), 5001, P2PSwitchSendMode::Direct));
}

// Two switches that know each other only by IPv6 address talk over their IPv6 sockets alone, which the
// receive loop must read as well as the IPv4 ones.
TEST(P2PSwitchLoopbackTest, SwitchesKnownOnlyByIPv6AddressExchangeMessages) {
    LiveSwitch first("first");
    LiveSwitch second("second");
    ASSERT_TRUE(first.sw && second.sw);
    auto host = std::static_pointer_cast<_P2PSwitch_Impl::_Host>(first.sw->addHost("second"));
    // Only the IPv6 loopback with the peer's port is announced, so every datagram between the two
    // goes over the IPv6 sockets.
    first.sw->_setAnnouncedAddresses(host, {SocketAddress(IPAddress::loopbackIPv6(), second.sw->port())});
    second.sw->_setAnnouncedAddresses(
        std::static_pointer_cast<_P2PSwitch_Impl::_Host>(second.sw->addHost("first")),
        {SocketAddress(IPAddress::loopbackIPv6(), first.sw->port())});

    // Three rounds in both directions, each send repeated by eventually until the text reaches the
    // other listener.
    for (int round = 0; round < 3; ++round) {
        const std::string text = "round " + std::to_string(round);
        for (LiveSwitch* from : {&first, &second}) {
            LiveSwitch& to = from == &first ? second : first;
            const bool arrived = eventually([&] {
                from->sw->sendMessage(to.sw->hostName(), 7, text.data(),
                                      static_cast<std::uint32_t>(text.size()), P2PSwitchSendMode::Direct);
                return hasMessage(to.listener->messages(), from->sw->hostName(), text);
            });
            EXPECT_TRUE(arrived) << text << " from " << from->sw->hostName();
        }
    }
}

TEST(P2PSwitchLoopbackTest, CreateOnABoundPortFailsWithTheBindMessage) {
    LiveSwitch first("one");
    ASSERT_TRUE(first.sw);
    std::mutex mutex;
    std::vector<std::string> lines;
    // Switch threads may log too, so lines is guarded by the mutex; each line is the tag, a space,
    // then the message.
    setLogSink([&](std::string_view tag, std::string_view message) {
        std::lock_guard guard(mutex);
        lines.push_back(std::string(tag) + " " + std::string(message));
    });
    P2PSwitchParam param;
    param.hostName = "two";
    param.port = first.sw->port();
    param.interfaceNames = {"lo"};
    // The port is first's and still bound, so create returns no switch.
    EXPECT_FALSE(P2PSwitch::create(param));
    // The sink is cleared before lines is searched, so nothing appends to it during the search.
    setLogSink({});
    EXPECT_NE(std::find(lines.begin(), lines.end(),
                        "P2PSwitch Can not bind to udp port - " + std::to_string(first.sw->port())),
              lines.end());
}

TEST(P2PSwitchLoopbackTest, HostsAndRefusedSends) {
    LiveSwitch node("self");
    ASSERT_TRUE(node.sw);
    // A switch refuses a host with its own name, and adding a name twice returns the first host.
    EXPECT_FALSE(node.sw->addHost("self"));
    auto host = node.sw->addHost("peer");
    EXPECT_EQ(node.sw->addHost("peer"), host);
    EXPECT_EQ(node.sw->getHost("peer"), host);
    EXPECT_FALSE(node.sw->getHost("nobody"));
    const char data[] = "x";
    // Every mode, including the value 4 outside the named ones, refuses an unknown host, and id 0
    // even for a known one.
    for (auto mode :
         {P2PSwitchSendMode::DirectOrTurning, P2PSwitchSendMode::Direct, P2PSwitchSendMode::Turning,
          P2PSwitchSendMode::DirectOrRelay, static_cast<P2PSwitchSendMode>(4)}) {
        EXPECT_FALSE(node.sw->sendMessage("nobody", 1, data, 1, mode));
        EXPECT_FALSE(node.sw->sendMessage("peer", 0, data, 1, mode)) << "id 0 is reserved";
    }
    EXPECT_FALSE(node.sw->getHost("nobody")) << "sending never makes a host";

    // A second close is harmless; afterwards adding hosts and sending are both refused.
    node.sw->close();
    EXPECT_FALSE(node.sw->isOpened());
    node.sw->close();
    EXPECT_FALSE(node.sw->addHost("later"));
    EXPECT_FALSE(node.sw->sendMessage("peer", 1, data, 1, P2PSwitchSendMode::DirectOrRelay));
}

// Closes its switch from inside the listener call, on the switch's own receive thread.
class ClosingListener : public Referable, public IP2PSwitchListener {
public:
    void onConnectedService(P2PSwitch*, HnsClient*) override {}
    void onReceiveBroadcast(P2PSwitch*, HnsClient*, const std::string&, std::uint64_t, const std::uint8_t*,
                            std::uint32_t) override {}
    void onReceiveMessage(P2PSwitch* sw, const Ref<P2PSwitchSession>&, std::uint64_t, const std::uint8_t*,
                          std::uint32_t) override {
        // Closing comes before the count, so a counted call proves close already ran inside the
        // listener.
        sw->close();
        std::lock_guard guard(mutex);
        ++calls;
        called.notify_all();
    }
    // Waits up to timeoutMillis for the first call.
    bool waitForCall(std::int64_t timeoutMillis) {
        std::unique_lock lock(mutex);
        // The predicate guards against spurious wake-ups and returns at once if a call has already
        // happened.
        return called.wait_for(lock, std::chrono::milliseconds(timeoutMillis), [&] { return calls > 0; });
    }
    std::mutex mutex;
    std::condition_variable called;
    int calls = 0;
};

TEST(P2PSwitchLoopbackTest, ListenerMayCloseTheSwitchFromItsCall) {
    auto closing = std::make_shared<ClosingListener>();
    P2PSwitchParam param;
    param.hostName = "closer";
    param.port = 0;
    param.listener = closing.get();
    // Only a weak reference is passed here, unlike LiveSwitch; closing stays alive through the
    // test's own shared pointer.
    param.listenerRef = WeakRef<Referable>(closing);
    param.interfaceNames = {"lo"};
    auto target = std::static_pointer_cast<_P2PSwitch_Impl>(P2PSwitch::create(param));
    ASSERT_TRUE(target);
    LiveSwitch sender("sender");
    auto host = std::static_pointer_cast<_P2PSwitch_Impl::_Host>(sender.sw->addHost("closer"));
    sender.sw->_setAnnouncedAddresses(host, {SocketAddress(IPAddress::loopbackIPv4(), target->port())});
    target->_setAnnouncedAddresses(
        std::static_pointer_cast<_P2PSwitch_Impl::_Host>(target->addHost("sender")), {sender.address()});

    const char data[] = "bye";
    bool called = false;
    // Up to 150 attempts of 100 ms each, stopping at the first call.
    for (int attempt = 0; attempt < 150 && !called; ++attempt) {
        sender.sw->sendMessage("closer", 3, data, 3, P2PSwitchSendMode::Direct);
        called = closing->waitForCall(100);
    }
    ASSERT_TRUE(called);
    EXPECT_FALSE(target->isOpened());
    // Nothing more reaches the closed switch's listener: once its receive thread has ended, which frees the
    // port, what was sent meanwhile has been read and dropped or never will be read.
    for (int i = 0; i < 5; ++i)
        sender.sw->sendMessage("closer", 3, data, 3, P2PSwitchSendMode::Direct);
    bool portFreed = false;
    // Polls every 10 ms for up to 1500 attempts, about 15 s plus probe time.
    for (int attempt = 0; attempt < 1500 && !portFreed; ++attempt) {
        portFreed = portIsFree(target->port());
        if (!portFreed)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(portFreed) << "the receive thread never ended";
    // calls is read under the listener's mutex, the same one the receive thread held while writing
    // it.
    std::lock_guard guard(closing->mutex);
    // Exactly one call: none of the five later sends reached the listener.
    EXPECT_EQ(closing->calls, 1);
}

} // namespace
} // namespace kit
