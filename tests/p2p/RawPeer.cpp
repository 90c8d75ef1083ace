/*
 * Drives a loopback UDP socket by hand for switch tests: the constructor binds it to a free port,
 * seal puts the packet header on a body, sendTo sends raw bytes, and receive and drain read what
 * comes back and classify it with P2PDatagram into kind, type, body and sender.
 */
#include "RawPeer.h"

#include "kit/SocketEvent.h"
#include "p2p/P2PPacketHeader.h"

#include <array>

namespace kit {

RawPeer::RawPeer() : socket_(Socket::create(IPAddress::Family::IPv4)) {
    // Port 0 lets the system pick a free port; address() reads it back through localPort.
    socket_->bind(SocketAddress(IPAddress::loopbackIPv4(), 0));
}

SocketAddress RawPeer::address() const {
    return SocketAddress(IPAddress::loopbackIPv4(), socket_->localPort());
}

RawPeer::Bytes RawPeer::seal(std::uint8_t type, Bytes datagram) {
    P2PPacketHeader::seal(datagram, type);
    return datagram;
}

void RawPeer::sendTo(const SocketAddress& to, const Bytes& datagram) {
    socket_->sendTo(to, datagram.data(), datagram.size());
}

std::optional<RawPeer::Received> RawPeer::receive(std::int64_t timeoutMillis) {
    SocketEvent event;
    event.add(socket_);
    std::array<std::uint8_t, 6000> buffer;
    for (;;) {
        SocketAddress from;
        // The read comes before the wait, so a datagram already queued is returned at once; the
        // wait happens only when the read yields nothing, and each wait gets the full timeout
        // again.
        const ssize_t size = socket_->receiveFrom(buffer.data(), buffer.size(), from);
        if (size > 0) {
            const P2PDatagram packet = P2PDatagram::classify({buffer.data(), static_cast<std::size_t>(size)});
            return Received{packet.kind, packet.type, Bytes(packet.body.begin(), packet.body.end()), from};
        }
        if (event.wait(timeoutMillis) != SocketEvent::Result::Readable)
            return std::nullopt;
    }
}

std::vector<RawPeer::Received> RawPeer::drain(std::int64_t timeoutMillis) {
    std::vector<Received> all;
    // Stops at the first receive that times out, so with the default 100 ms the call ends 100 ms
    // after the last arrival.
    while (std::optional<Received> next = receive(timeoutMillis))
        all.push_back(std::move(*next));
    return all;
}

} // namespace kit
