/*
 * Builds a name-service client on the caller's socket with the development service keys, then
 * drives registration by hand. It makes up to three session starts, each waiting up to one second
 * in 100 ms waits on the socket and feeding whatever arrives. feedWaiting also serves the
 * reference's receive loop, and it drops every datagram that is not classified as name service.
 */
#include "RegisteredClient.h"

#include "kit/SocketEvent.h"
#include "p2p/HnsDefaults.h"
#include "p2p/P2PDatagram.h"
#include "p2p/P2PSwitchPackets.h"

#include <array>
#include <chrono>

namespace {

// 24 * 3600 * 1000 = 86,400,000 ms, which fits in 32 bits.
constexpr std::uint32_t kNoTimeoutMillis = 24 * 3600 * 1000;
constexpr int kRegistrationAttempts = 3;
constexpr int kWaitMillis = 100;

} // namespace

kit::Ref<kit::HnsClient> registeredClient(const kit::Ref<kit::Socket>& socket,
                                          const kit::SocketAddress& server, const std::string& hostName,
                                          kit::IHnsClientListener* listener) {
    kit::HnsClientParam param;
    param.socket = socket;
    param.listener = listener;
    param.name = "bench";
    param.serverAddress = server;
    param.serverKey = kit::HnsDefaults::serviceRsaKey();
    param.initKey = std::string(kit::HnsDefaults::kServiceKey);
    // The session key starts out equal to the initial key.
    param.sessionKey = param.initKey;
    param.hostName = hostName;
    param.hostTimeout = kNoTimeoutMillis;
    const kit::Ref<kit::HnsClient> client = kit::HnsClient::create(param);
    kit::SocketEvent event;
    event.add(socket);
    std::array<std::uint8_t, kit::kP2PMaxDatagramSize> buffer;
    // A busy service may drop a request, as any UDP server may: the request is repeated, as a refresh would.
    for (int attempt = 0; attempt < kRegistrationAttempts && !client->isConnected(); ++attempt) {
        client->initializeSession();
        // Each attempt gets one second, so a silent service costs about three seconds before null
        // is returned.
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(1);
        while (!client->isConnected() && std::chrono::steady_clock::now() < giveUp) {
            // The wait returns after at most 100 ms even with nothing received, so the deadline is
            // checked about ten times a second.
            event.wait(kWaitMillis);
            feedWaiting(*socket, *client, buffer);
        }
    }
    // On failure the client is discarded, while the socket stays with the caller.
    return client->isConnected() ? client : nullptr;
}

void feedWaiting(kit::Socket& socket, kit::HnsClient& client, std::span<std::uint8_t> buffer) {
    kit::SocketAddress from;
    // Drains until receiveFrom returns zero or less; only the received bytes are classified,
    // through first(size).
    for (ssize_t size; (size = socket.receiveFrom(buffer.data(), buffer.size(), from)) > 0;) {
        const kit::P2PDatagram packet =
            kit::P2PDatagram::classify(buffer.first(static_cast<std::size_t>(size)));
        // Other kinds of datagram are read and dropped.
        if (packet.kind == kit::P2PDatagram::Kind::NameService)
            client.processReceivedPacket(from, packet.type, packet.body.data(),
                                         static_cast<std::uint32_t>(packet.body.size()));
    }
}
