/*
 * Exercises UDP sockets and a readiness waiter over loopback: binding, sending and receiving
 * single and batched datagrams, socket options, port conflicts and waking a blocked wait by a
 * thread stop request. The parameterised suite runs every datagram test once over IPv4 and once
 * over IPv6 loopback. Receives do not block, as an empty socket reports kWouldBlock, so receivers
 * first wait on a SocketEvent until readable and then read.
 */
#include "kit/Socket.h"

#include "kit/AddressPrinting.h"
#include "kit/SocketEvent.h"
#include "kit/Thread.h"

#include <atomic>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

constexpr std::int64_t kPatienceMillis = 10000; // only reached when the expected datagram never comes

class UdpLoopback : public testing::TestWithParam<kit::IPAddress> {
protected:
    // Creates a socket of the parameter's family bound to an ephemeral loopback port; it checks
    // with EXPECT because ASSERT cannot return a value, so it may return null and callers assert
    // on the result.
    kit::Ref<kit::Socket> bound() {
        kit::Ref<kit::Socket> socket = kit::Socket::create(GetParam().family());
        EXPECT_TRUE(socket);
        if (socket) {
            EXPECT_TRUE(socket->bind(kit::SocketAddress(GetParam(), 0)));
        }
        return socket;
    }
};

// Waits up to kPatienceMillis for the socket to be readable and returns one datagram of at most 64
// bytes, or "<failed>" when the receive fails, so the caller's string compare reports it.
std::string receiveOne(const kit::Ref<kit::Socket>& socket, kit::SocketAddress& from) {
    kit::SocketEvent event;
    EXPECT_TRUE(event.add(socket));
    EXPECT_EQ(event.wait(kPatienceMillis), kit::SocketEvent::Result::Readable);
    char buffer[64];
    const ssize_t received = socket->receiveFrom(buffer, sizeof buffer, from);
    return received >= 0 ? std::string(buffer, static_cast<std::size_t>(received)) : std::string("<failed>");
}

TEST_P(UdpLoopback, ExchangesDatagramsWithTheSourceAddress) {
    kit::Ref<kit::Socket> a = bound();
    kit::Ref<kit::Socket> b = bound();
    ASSERT_TRUE(a && b);
    ASSERT_NE(a->localPort(), 0u);
    EXPECT_EQ(a->localAddress().ip(), GetParam());

    char buffer[8];
    kit::SocketAddress from;
    // Nothing has been sent yet, so the read reports kWouldBlock instead of waiting.
    EXPECT_EQ(b->receiveFrom(buffer, sizeof buffer, from), kit::Socket::kWouldBlock);

    EXPECT_EQ(a->sendTo(b->localAddress(), "ping", 4), 4);
    EXPECT_EQ(receiveOne(b, from), "ping");
    // The reported source must be a's bound address and port, which then serves as the reply
    // target.
    EXPECT_EQ(from, a->localAddress());

    EXPECT_EQ(b->sendTo(from, "pong!", 5), 5);
    EXPECT_EQ(receiveOne(a, from), "pong!");
    EXPECT_EQ(from, b->localAddress());

    // A datagram longer than the buffer arrives cut; the rest is gone.
    EXPECT_EQ(a->sendTo(b->localAddress(), "0123456789", 10), 10);
    kit::SocketEvent event;
    event.add(b);
    ASSERT_EQ(event.wait(kPatienceMillis), kit::SocketEvent::Result::Readable);
    // A 4-byte buffer takes the first four of ten; the next read finds nothing, so the other six
    // went with the datagram.
    EXPECT_EQ(b->receiveFrom(buffer, 4, from), 4);
    EXPECT_EQ(b->receiveFrom(buffer, sizeof buffer, from), kit::Socket::kWouldBlock);

    const kit::SocketAddress otherFamily(GetParam().isIPv4() ? kit::IPAddress::loopbackIPv6()
                                                             : kit::IPAddress::loopbackIPv4(),
                                         b->localPort());
    // An address of the other family is refused by the sending socket with kFailed.
    EXPECT_EQ(a->sendTo(otherFamily, "x", 1), kit::Socket::kFailed);

    a->close();
    EXPECT_EQ(a->sendTo(b->localAddress(), "x", 1), kit::Socket::kFailed);
    // After close, sends fail and the local address is no longer valid.
    EXPECT_FALSE(a->localAddress().isValid());
}

// Many datagrams to a system call: in order, each to its own address, up to one that cannot be sent.
TEST_P(UdpLoopback, SendsManyDatagramsAtOnceInOrder) {
    kit::Ref<kit::Socket> a = bound();
    kit::Ref<kit::Socket> b = bound();
    kit::Ref<kit::Socket> c = bound();
    ASSERT_TRUE(a && b && c);
    std::vector<std::string> texts;
    for (int i = 0; i < 150; ++i) // more than one call carries
        texts.push_back("datagram " + std::to_string(i));
    std::vector<kit::Socket::Datagram> datagrams;
    // Every third datagram goes to c and the rest to b, so one batch carries mixed targets.
    for (std::size_t i = 0; i < texts.size(); ++i)
        datagrams.push_back({(i % 3 == 0 ? c : b)->localAddress(),
                             {reinterpret_cast<const std::uint8_t*>(texts[i].data()), texts[i].size()}});
    // sendAll returns how many datagrams went out, here all 150.
    EXPECT_EQ(a->sendAll(datagrams), texts.size());
    kit::SocketAddress from;
    // Reading c and b in the order of sending checks that each socket got its datagrams in order.
    for (std::size_t i = 0; i < texts.size(); ++i) {
        EXPECT_EQ(receiveOne(i % 3 == 0 ? c : b, from), texts[i]);
        EXPECT_EQ(from, a->localAddress());
    }

    const kit::SocketAddress otherFamily(GetParam().isIPv4() ? kit::IPAddress::loopbackIPv6()
                                                             : kit::IPAddress::loopbackIPv4(),
                                         b->localPort());
    // Now datagram 0 goes to c, 1 to the other family and 2 to b: only the first is sent, and
    // sending resumes by passing what follows the failed one.
    datagrams.resize(3);
    datagrams[1].to = otherFamily;
    EXPECT_EQ(a->sendAll(datagrams), 1u) << "stops before the datagram it cannot send";
    EXPECT_EQ(receiveOne(c, from), texts[0]);
    EXPECT_EQ(a->sendAll(std::span(datagrams).subspan(2)), 1u);
    EXPECT_EQ(receiveOne(b, from), texts[2]);
    a->close();
    // A closed socket sends none of the batch.
    EXPECT_EQ(a->sendAll(datagrams), 0u);
}

// Test names get an IPv4 or IPv6 suffix from the parameter.
INSTANTIATE_TEST_SUITE_P(Families, UdpLoopback,
                         testing::Values(kit::IPAddress::loopbackIPv4(), kit::IPAddress::loopbackIPv6()),
                         [](const auto& info) { return info.param.isIPv4() ? "IPv4" : "IPv6"; });

TEST(Socket, SwitchSocketOptionsAndPortInUse) {
    kit::Ref<kit::Socket> v4 = kit::Socket::create(kit::IPAddress::Family::IPv4);
    kit::Ref<kit::Socket> v6 = kit::Socket::create(kit::IPAddress::Family::IPv6);
    ASSERT_TRUE(v4 && v6);
    EXPECT_TRUE(v4->setBroadcast(true));
    EXPECT_TRUE(v4->setTtl(128));
    EXPECT_TRUE(v4->setSendBufferSize(262144));
    EXPECT_TRUE(v4->setReceiveBufferSize(262144));
    EXPECT_FALSE(v4->setV6Only(true)) << "IPV6_V6ONLY belongs to IPv6 sockets";
    EXPECT_TRUE(v6->setV6Only(true));
    // bind with only a port binds the wildcard address of the socket's family, as the IPv6 local
    // address then shows.
    ASSERT_TRUE(v4->bind(0u));
    // With V6ONLY the IPv6 wildcard shares the port number with the IPv4 socket, as the switch binds both.
    EXPECT_TRUE(v6->bind(v4->localPort()));
    EXPECT_EQ(v6->localAddress().ip(), kit::IPAddress::anyIPv6());

    kit::Ref<kit::Socket> second = kit::Socket::create(kit::IPAddress::Family::IPv4);
    ASSERT_TRUE(second);
    // The port is held by v4, so a second IPv4 socket cannot bind it.
    EXPECT_FALSE(second->bind(v4->localPort()));
    EXPECT_FALSE(second->bind(kit::SocketAddress(kit::IPAddress::loopbackIPv6(), 0))) << "wrong family";
}

TEST(SocketEvent, ReportsWhichSocketIsReadable) {
    kit::Ref<kit::Socket> quiet = kit::Socket::create(kit::IPAddress::Family::IPv4);
    kit::Ref<kit::Socket> busy = kit::Socket::create(kit::IPAddress::Family::IPv4);
    ASSERT_TRUE(quiet && busy);
    ASSERT_TRUE(quiet->bind(kit::SocketAddress(kit::IPAddress::loopbackIPv4(), 0)));
    ASSERT_TRUE(busy->bind(kit::SocketAddress(kit::IPAddress::loopbackIPv4(), 0)));

    kit::SocketEvent event;
    EXPECT_TRUE(event.add(quiet));
    EXPECT_TRUE(event.add(busy));
    // Sockets are indexed in the order added, 0 for quiet and 1 for busy; a null socket is refused
    // and takes no index.
    EXPECT_FALSE(event.add(nullptr));
    // A zero wait returns at once, and nothing has been sent yet.
    EXPECT_EQ(event.wait(0), kit::SocketEvent::Result::TimedOut);

    ASSERT_EQ(quiet->sendTo(busy->localAddress(), "knock", 5), 5);
    ASSERT_EQ(event.wait(kPatienceMillis), kit::SocketEvent::Result::Readable);
    EXPECT_FALSE(event.isReadable(0));
    EXPECT_TRUE(event.isReadable(1));

    EXPECT_EQ(kit::SocketEvent().wait(0), kit::SocketEvent::Result::Failed) << "nothing to wait on";
}

TEST(SocketEvent, StopRequestWakesAWaitWithoutLimit) {
    kit::Ref<kit::Socket> socket = kit::Socket::create(kit::IPAddress::Family::IPv6);
    ASSERT_TRUE(socket);
    ASSERT_TRUE(socket->bind(kit::SocketAddress(kit::IPAddress::loopbackIPv6(), 0)));

    std::atomic<bool> waiting{false};
    std::atomic<int> result{-1};
    kit::Ref<kit::Thread> thread = kit::Thread::start([&](kit::Thread&) {
        kit::SocketEvent event;
        event.add(socket);
        // Set just before the wait, so the main thread knows the body got that far.
        waiting = true;
        result = static_cast<int>(event.wait());
    });
    ASSERT_TRUE(thread);
    while (!waiting) {
        kit::Thread::sleepMillis(1);
    }
    kit::Thread::sleepMillis(
        20); // most likely inside poll by now; a stop before it must give the same result
    thread->requestStop();
    thread->join();
    // A wait with no limit must end with Stopped once the thread is asked to stop.
    EXPECT_EQ(result, static_cast<int>(kit::SocketEvent::Result::Stopped));
}

} // namespace
