#pragma once

#include "kit/MemoryWriter.h"
#include "kit/Socket.h"
#include "kit/SocketAddress.h"
#include "p2p/P2PDatagram.h"
#include "p2p/P2PSwitchPacketType.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace kit {

// A bare UDP socket on loopback that speaks the switch's packets by hand, to feed a switch exactly the
// datagrams a test needs and to see exactly what the switch sends back.
class RawPeer {
public:
    using Bytes = std::vector<std::uint8_t>;

    struct Received {
        P2PDatagram::Kind kind = P2PDatagram::Kind::Ignored;
        std::uint8_t type = 0;
        Bytes body; // unmasked
        SocketAddress from;
    };

    RawPeer();

    SocketAddress address() const;

    // A sealed datagram of the type whose body the writer function fills.
    template <class Packet> static Bytes datagram(P2PSwitchPacketType type, const Packet& packet) {
        MemoryWriter writer(MemoryWriter::Header::Reserved);
        packet.write(writer);
        return seal(static_cast<std::uint8_t>(type), Bytes(writer.bytes().begin(), writer.bytes().end()));
    }
    static Bytes seal(std::uint8_t type, Bytes datagram);

    void sendTo(const SocketAddress& to, const Bytes& datagram);
    // The next datagram within timeoutMillis, classified; nothing on time-out.
    std::optional<Received> receive(std::int64_t timeoutMillis = 1000);
    // Every datagram that arrives within timeoutMillis of the previous one.
    std::vector<Received> drain(std::int64_t timeoutMillis = 100);

private:
    Ref<Socket> socket_;
};

} // namespace kit
