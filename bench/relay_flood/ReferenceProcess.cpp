/*
 * Runs in the child. It reads the port and the host name, binds a loopback socket, registers, and
 * reports the outcome in one byte. It then waits on both the socket and the command pipe, handing
 * every waiting datagram to the client, whose listener counts relayed messages. Once the pipe
 * turns readable, it writes that count.
 */
#include "ReferenceProcess.h"

#include "ChildProcess.h"
#include "RegisteredClient.h"
#include "kit/Logger.h"
#include "p2p/IHnsClientListener.h"
#include "p2p/P2PSwitchPackets.h"

#include <array>
#include <poll.h>

namespace {

// The switch's sockets take bursts as large.
constexpr int kReceiveBufferSize = 262144;

// Only relayed messages are counted; every other callback is ignored.
class CountingListener : public kit::IHnsClientListener {
public:
    void onConnected(kit::HnsClient*) override {}
    void onFoundHost(kit::HnsClient*, const kit::HnsHostInfo&) override {}
    void onReceiveMessage(kit::HnsClient*, const std::string&, std::uint64_t, const std::uint8_t*,
                          std::uint32_t) override {
        ++messages;
    }
    void onReceiveBroadcast(kit::HnsClient*, const std::string&, std::uint64_t, const std::uint8_t*,
                            std::uint32_t) override {}
    void onUpdateServerTime(kit::HnsClient*, kit::Time, std::int64_t) override {}

    std::uint64_t messages = 0;
};

} // namespace

int runReference(int commandFd, int replyFd) {
    kit::setLogSink([](std::string_view, std::string_view) {});
    std::uint32_t port = 0;
    const bool told = readValue(commandFd, &port, sizeof port);
    const std::optional<std::string> name = readText(commandFd);
    if (!told || !name)
        return 1;
    const kit::Ref<kit::Socket> socket = kit::Socket::create(kit::IPAddress::Family::IPv4);
    socket->setReceiveBufferSize(kReceiveBufferSize);
    CountingListener listener;
    kit::Ref<kit::HnsClient> client;
    // A failed bind leaves client null, so the reply byte is 0 and the child exits with 1.
    if (socket->bind(kit::SocketAddress(kit::IPAddress::loopbackIPv4(), 0)))
        client = registeredClient(socket, kit::SocketAddress(kit::IPAddress::loopbackIPv4(), port), *name,
                                  &listener);
    const std::uint8_t registered = client ? 1 : 0;
    // The byte is written even on failure, so the parent reads 0 instead of blocking until exit.
    if (!writeValue(replyFd, &registered, sizeof registered) || !client)
        return 1;

    std::array<std::uint8_t, kit::kP2PMaxDatagramSize> buffer;
    // A timeout of -1 makes poll wait with no limit.
    pollfd waits[] = {{socket->fd(), POLLIN, 0}, {commandFd, POLLIN, 0}};
    // The loop ends on any event on the command pipe, including end of file, or on a poll error;
    // otherwise the socket was ready and is drained.
    while (poll(waits, std::size(waits), -1) >= 0 && waits[1].revents == 0)
        feedWaiting(*socket, *client, buffer);
    // Datagrams still queued when the pipe closes are not counted.
    return writeValue(replyFd, &listener.messages, sizeof listener.messages) ? 0 : 1;
}
