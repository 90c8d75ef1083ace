#pragma once

// A name-service client on a real loopback UDP socket, with a listener that records what it hears and a pump
// that plays the switch's receive loop: it hands every name-service datagram on the socket to the client.

#include "kit/Socket.h"
#include "kit/SocketEvent.h"
#include "p2p/HnsClient.h"
#include "p2p/HnsDefaults.h"
#include "p2p/IHnsClientListener.h"
#include "p2p/P2PDatagram.h"
#include "p2p/P2PSwitchPackets.h"
#include "support/ManualClockSource.h"

#include <chrono>
#include <functional>
#include <initializer_list>
#include <mutex>
#include <string>
#include <vector>

namespace hnstest {

struct Relayed {
    std::string sender;
    std::uint64_t messageId = 0;
    std::vector<std::uint8_t> data;
};

class RecordingListener : public kit::IHnsClientListener {
public:
    void onConnected(kit::HnsClient*) override {
        std::lock_guard guard(mutex);
        ++connected;
    }
    void onFoundHost(kit::HnsClient*, const kit::HnsHostInfo& info) override {
        std::lock_guard guard(mutex);
        found.push_back(info);
    }
    void onReceiveMessage(kit::HnsClient*, const std::string& sender, std::uint64_t id,
                          const std::uint8_t* data, std::uint32_t size) override {
        std::lock_guard guard(mutex);
        messages.push_back({sender, id, {data, data + size}});
    }
    void onReceiveBroadcast(kit::HnsClient*, const std::string& sender, std::uint64_t id,
                            const std::uint8_t* data, std::uint32_t size) override {
        std::lock_guard guard(mutex);
        broadcasts.push_back({sender, id, {data, data + size}});
    }
    void onUpdateServerTime(kit::HnsClient*, kit::Time serverTime, std::int64_t roundTripMillis) override {
        std::lock_guard guard(mutex);
        serverTimes.push_back({serverTime, roundTripMillis});
    }

    // How many found-host reports have come, read from another thread than the client's.
    std::size_t foundCount() {
        std::lock_guard guard(mutex);
        return found.size();
    }

    std::mutex mutex;
    int connected = 0;
    std::vector<kit::HnsHostInfo> found;
    std::vector<Relayed> messages;
    std::vector<Relayed> broadcasts;
    std::vector<std::pair<kit::Time, std::int64_t>> serverTimes;
};

// A client named hostName talking to server from its own loopback socket.
class LoopbackHnsClient {
public:
    LoopbackHnsClient(const std::string& hostName, const kit::SocketAddress& server,
                      std::string key = std::string(kit::HnsDefaults::kServiceKey))
        : socket(kit::Socket::create(kit::IPAddress::Family::IPv4)) {
        socket->bind(kit::SocketAddress(kit::IPAddress::loopbackIPv4(), 0));
        kit::HnsClientParam param;
        param.socket = socket;
        param.listener = &listener;
        param.name = "GS/" + server.ip().toFullString();
        param.serverAddress = server;
        param.serverKey = kit::HnsDefaults::serviceRsaKey();
        param.initKey = key;
        param.hostName = hostName;
        param.hostTimeout = 20000;
        param.checkInterval = 5000;
        param.sessionKey = key;
        param.clock = clock;
        client = kit::HnsClient::create(param);
    }

    // Hands every datagram waiting on the socket (after at most waitMillis) to the client. Returns how many
    // the client claimed.
    int pump(std::int64_t waitMillis = 20) {
        kit::SocketEvent event;
        event.add(socket);
        int claimed = 0;
        if (event.wait(waitMillis) != kit::SocketEvent::Result::Readable) {
            return claimed;
        }
        std::vector<std::uint8_t> buffer(kit::kP2PMaxDatagramSize);
        kit::SocketAddress from;
        for (ssize_t n; (n = socket->receiveFrom(buffer.data(), buffer.size(), from)) >= 0;) {
            const kit::P2PDatagram datagram =
                kit::P2PDatagram::classify(std::span(buffer).first(static_cast<std::size_t>(n)));
            if (datagram.kind == kit::P2PDatagram::Kind::NameService &&
                client->processReceivedPacket(from, datagram.type, datagram.body.data(),
                                              static_cast<std::uint32_t>(datagram.body.size()))) {
                ++claimed;
            }
        }
        return claimed;
    }

    kit::SocketAddress address() const { return socket->localAddress(); }

    kit::Ref<kit::Socket> socket;
    kit::Ref<testsupport::ManualClockSource> clock = std::make_shared<testsupport::ManualClockSource>();
    RecordingListener listener;
    kit::Ref<kit::HnsClient> client;
};

// Pumps the clients until condition holds; false when it still does not after a generous limit (a failure,
// not a measurement).
inline bool pumpUntil(std::initializer_list<LoopbackHnsClient*> clients,
                      const std::function<bool()>& condition) {
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > giveUp) {
            return false;
        }
        for (LoopbackHnsClient* client : clients) {
            client->pump(5);
        }
    }
    return true;
}

} // namespace hnstest
