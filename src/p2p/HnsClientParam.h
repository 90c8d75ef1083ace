#pragma once

// Everything a name-service client is made from (see HnsClient::create).

#include "kit/Ref.h"
#include "kit/Socket.h"
#include "kit/SocketAddress.h"
#include "p2p/ClockSource.h"
#include "p2p/ListenerOwnerRef.h"
#include "p2p/RsaPublicKey.h"

#include <cstdint>
#include <string>

namespace kit {

class IHnsClientListener;

struct HnsClientParam {
    // The socket the client sends on; of the server address's family.
    Ref<Socket> socket;
    IHnsClientListener* listener = nullptr;
    // Keeps the listener's object alive, or (weak) is locked around each call.
    ListenerOwnerRef listenerRef;
    // The switch names its clients "<service>/<server IP>".
    std::string name;
    SocketAddress serverAddress;
    // Only the modulus length is checked (1024 to 4096 bits).
    RsaPublicKey serverKey;
    // SHA-256 of it keys the session-init request.
    std::string initKey;
    // Sent in every session-init request.
    std::string hostName;
    std::string hostData;
    std::uint32_t hostTimeout = 60000;  // ms without an accepted packet after which the session is dead
    std::uint32_t checkInterval = 5000; // ms between refreshes
    std::uint64_t sessionId = 0;        // 0: no session yet
    // SHA-256 of it keys every other packet, both ways.
    std::string sessionKey;
    // The clocks to read; the real ones when null.
    Ref<ClockSource> clock;
};

} // namespace kit
