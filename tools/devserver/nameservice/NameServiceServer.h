#pragma once

// A name-service server for tests and local runs. It speaks the name-service client's protocol over UDP:
// session-init requests are answered with a session id and the address the request came from; client messages
// carry keep-alives (answered with the server time), host look-ups (answered with the host's address and age)
// and messages and broadcasts, which it relays to the other hosts under the sender's registered name. An
// unknown session id is answered with UnknownSession. Tests steer it through the hooks below.

#include "kit/Ref.h"
#include "kit/Socket.h"
#include "kit/SocketAddress.h"
#include "kit/Thread.h"
#include "nameservice/NameServiceConfig.h"
#include "nameservice/NameServiceSenders.h"
#include "nameservice/NameServiceSessions.h"
#include "p2p/HnsWire.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace devserver {

class NameServiceServer {
public:
    // Binds every listen address and starts answering: one thread reads, checks and routes what arrives, the
    // send threads (NameServiceSenders) seal and send the server messages. Null, with the reason in error,
    // when an address cannot be bound.
    static std::unique_ptr<NameServiceServer> start(const NameServiceConfig& config, std::string& error);
    ~NameServiceServer();

    NameServiceServer(const NameServiceServer&) = delete;
    NameServiceServer& operator=(const NameServiceServer&) = delete;

    // The bound addresses, in the order of the configuration, with the ports really used.
    std::vector<kit::SocketAddress> addresses() const;
    std::size_t sessionCount();

    // Test hooks.
    // While false, every datagram is dropped unanswered.
    void setAnswering(bool answering) { answering_ = answering; }
    // The address text reported to each client as its own (any text, even an unreadable one); nothing
    // restores the address each request really came from.
    void setReportedAddress(std::optional<std::string> text);
    // Forgets the host's session and tells it so with UnknownSession. False when the host has no session.
    bool sendUnknownSession(const std::string& hostName);
    // Sends message (code byte and fields) to the host as a ServerMessage, exactly as given. False when the
    // host has no session.
    bool sendInnerMessage(const std::string& hostName, std::span<const std::uint8_t> message);
    // Handles one datagram as if it had arrived from the address on the socket of that index (for fuzzing:
    // the answers go to the address).
    void handleDatagram(std::size_t socketIndex, const kit::SocketAddress& from,
                        std::span<std::uint8_t> datagram);

private:
    explicit NameServiceServer(const NameServiceConfig& config);
    void run(kit::Thread& thread);
    void receiveFrom(std::size_t socketIndex, std::span<std::uint8_t> buffer);
    void handleInitializeSession(std::size_t socketIndex, const kit::SocketAddress& from,
                                 std::span<const std::uint8_t> body);
    void handleClientMessage(std::size_t socketIndex, const kit::SocketAddress& from,
                             std::span<const std::uint8_t> body);
    void handleInnerMessage(NameServiceSession& session, std::span<const std::uint8_t> message);
    // Relayed data is written straight into its packet, which is encrypted where it stands.
    void relay(const NameServiceSession& from, const NameServiceSession& to, kit::HnsMessageCode code,
               std::uint64_t messageId, std::span<const std::uint8_t> data);
    void sendServerMessage(const NameServiceSession& to, std::span<const std::uint8_t> message);
    void sendUnknownSession(std::size_t socketIndex, const kit::SocketAddress& to);
    void send(std::size_t socketIndex, const kit::SocketAddress& to, std::span<const std::uint8_t> datagram);
    std::string reportedAddress(const kit::SocketAddress& actual) const;
    std::int64_t steadyNow() const { return clock_->steadyMicros(); }

    // Keyed by SHA-256 of the service key; one for every session, since they all share that key. The receive
    // loop's: the senders have their own.
    kit::Aes256Cbc cipher_;
    const std::int64_t sessionTimeoutMicros_;
    const kit::Ref<kit::ClockSource> clock_;
    std::vector<kit::Ref<kit::Socket>> sockets_;
    std::unique_ptr<NameServiceSenders> senders_;
    kit::Ref<kit::Thread> thread_;
    std::atomic<bool> answering_{true};

    std::mutex mutex_; // the session table and the reported address
    NameServiceSessions sessions_;
    std::int64_t lastSweep_ = 0; // steady µs; guarded by mutex_
    std::optional<std::string> reportedAddress_;
};

} // namespace devserver
