#pragma once

// The UDP name-service client behind HnsClient: AES-256-CBC sessions keyed by SHA-256 of the service's key
// strings, client messages chained by IV, and the inner messages of the protocol (see HnsWire.h).

#include "p2p/HnsClient.h"
#include "p2p/HnsWire.h"

#include <atomic>
#include <cstdint>
#include <mutex>
#include <span>
#include <string>
#include <unordered_map>

namespace kit {

class HnsPacketBuilder;

class _HnsClientUdp_Impl final : public HnsClient {
public:
    // Use HnsClient::create, which checks the server key first.
    explicit _HnsClientUdp_Impl(const HnsClientParam& param);
    ~_HnsClientUdp_Impl() override;

    void close() override;
    bool processReceivedPacket(const SocketAddress& from, std::uint8_t type, const std::uint8_t* body,
                               std::uint32_t size) override;
    void tick() override;
    bool isOpened() override { return opened_.load(); }
    bool isConnected() override;
    void refreshSession() override;
    void initializeSession() override;
    void findHost(const std::string& hostName) override;
    void sendBroadcast(std::uint64_t messageId, const std::uint8_t* data, std::uint32_t size) override;
    void sendMessage(const std::string& hostName, std::uint64_t messageId, const std::uint8_t* data,
                     std::uint32_t size) override;
    Time getServerTime() override;

    // The session id the server gave; 0 when there is none.
    std::uint64_t sessionId() const { return sessionId_.load(); }

private:
    void sendKeepAlive();
    // Seals a ClientMessage under the current chained IV and sends it.
    void sendSessionMessage(HnsPacketBuilder& packet);
    bool send(std::span<const std::uint8_t> datagram);

    void receiveInitializeSessionReply(std::span<const std::uint8_t> body);
    void receiveServerMessage(std::span<const std::uint8_t> body);
    void dispatchInnerMessage(std::span<const std::uint8_t> message);
    void receiveKeepAliveReply(std::span<const std::uint8_t> fields);
    void receiveFoundHost(std::span<const std::uint8_t> fields);
    // Whether a found-host report for the name answers a find that still waits; the answer ends the wait.
    bool takeFindAnswer(const std::string& hostName);
    bool isWaitingSince(std::int64_t sentTime, std::int64_t now) const;
    void receiveRelayed(HnsMessageCode code, std::span<const std::uint8_t> fields);

    // Calls the listener under the holding rule of ListenerOwnerRef.
    template <class Call> void notify(Call&& call) {
        if (listener_) {
            listenerRef_.callHolding([&] { call(*listener_); });
        }
    }

    std::atomic<bool> opened_{true};
    // Keyed by SHA-256 of initKey and of sessionKey.
    Aes256Cbc initCipher_;
    Aes256Cbc sessionCipher_;
    std::atomic<std::uint64_t> sessionId_;
    // Senders on several threads share the chain: each client message uses it and moves it on.
    std::mutex chainMutex_;
    HnsWire::Iv chainIv_;
    std::atomic<std::int64_t> lastRefreshTime_{kNever}; // steady clock
    std::atomic<std::uint32_t> keepAliveSequence_{0};

    // The finds that wait for their answer: host name and steady time of the latest find of it. The service's
    // key is public, so anyone who can forge the server's source address can write a report; only one that
    // answers a find of ours may tell the switch where a host is. A find waits at most hostTimeout; the names
    // are those of the switch's host table, which is bounded, and each tick forgets the finds that no longer
    // wait.
    std::mutex findsMutex_;
    std::unordered_map<std::string, std::int64_t> waitingFinds_;

    std::mutex serverTimeMutex_;
    Time serverTime_ = 0;
    // When the last keep-alive reply arrived, on the steady clock; kNever before any.
    std::int64_t serverTimeReceivedAt_ = kNever;
};

} // namespace kit
