/*
 * Runs the development name service on UDP: one receive thread reads every bound socket, decrypts
 * and checks each packet with a cipher keyed by the SHA-256 of the service key, and keeps the
 * session table that maps host names to the address and socket they last spoke from. Registrations
 * and the UnknownSession notice are answered directly on the receive thread, while keep-alive
 * replies, look-up answers and relayed messages go through NameServiceSenders on per-session
 * lanes. mutex_ guards the session table and the reported address, because the public calls can
 * come from other threads while the loop runs. A server exists only through start, which binds the
 * sockets before the loop begins.
 */
#include "nameservice/NameServiceServer.h"

#include "kit/MemoryReader.h"
#include "kit/MemoryWriter.h"
#include "kit/SocketEvent.h"
#include "p2p/HnsPacketBuilder.h"
#include "p2p/P2PDatagram.h"
#include "p2p/P2PPacketHeader.h"
#include "p2p/P2PSwitchPackets.h"

#include <array>

namespace devserver {
namespace {

using kit::HnsMessageCode;
using kit::HnsPacketType;
namespace HnsWire = kit::HnsWire;

// Host data is opaque to the service; it only has to stay small.
constexpr std::size_t kMaxHostDataLength = 1024;
// How long the receive loop waits before it looks at the stop request and expiries again.
constexpr std::int64_t kWaitMillis = 200;
// How often silent sessions are swept out of the table.
constexpr std::int64_t kSweepMicros = 1'000'000;

} // namespace

// Every address in config.listen must bind, or no server is returned; the sockets are shared by
// the receive loop and the senders, which seal under the same key.
std::unique_ptr<NameServiceServer> NameServiceServer::start(const NameServiceConfig& config,
                                                            std::string& error) {
    std::unique_ptr<NameServiceServer> server(new NameServiceServer(config));
    for (const kit::SocketAddress& address : config.listen) {
        kit::Ref<kit::Socket> socket = kit::Socket::create(address.ip().family());
        // An IPv6 socket is made v6-only so that an IPv4 socket can bind the same port next to it.
        if (!socket || (address.ip().isIPv6() && !socket->setV6Only(true)) || !socket->bind(address)) {
            error = "cannot listen for the name service on " + address.toString() +
                    " (is another name service already running there?)";
            return nullptr;
        }
        server->sockets_.push_back(std::move(socket));
    }
    if (server->sockets_.empty()) {
        error = "no address to listen on for the name service";
        return nullptr;
    }
    server->senders_ = std::make_unique<NameServiceSenders>(kit::sha256(config.serviceKey),
                                                            config.sendThreads, server->sockets_);
    NameServiceServer* raw = server.get();
    // The raw pointer stays valid for the thread's whole life because the destructor joins the
    // thread before the server goes away.
    server->thread_ = kit::Thread::start([raw](kit::Thread& thread) { raw->run(thread); });
    if (!server->thread_) {
        error = "cannot start the name-service thread";
        return nullptr;
    }
    return server;
}

// The millisecond settings are widened to 64 bits before scaling to microseconds: 4,294,967 ms
// times 1000 would already pass what 32 bits hold.
NameServiceServer::NameServiceServer(const NameServiceConfig& config)
    : cipher_(kit::sha256(config.serviceKey)),
      sessionTimeoutMicros_(static_cast<std::int64_t>(config.sessionTimeoutMillis) * 1000),
      clock_(config.clock ? config.clock : kit::ClockSource::system()),
      sessions_(config.maxSessions, config.maxSessionsPerSource, sessionTimeoutMicros_,
                static_cast<std::int64_t>(config.takeoverSilenceMillis) * 1000) {}

// The receive thread is joined first so that it can no longer post to the senders; resetting the
// senders then stops their threads and drops what is queued.
NameServiceServer::~NameServiceServer() {
    if (thread_) {
        thread_->requestStop();
        thread_->join();
    }
    senders_.reset();
}

// A socket bound with port 0 reports the free port it was given here, so this, not the config, is
// the address to hand to clients.
std::vector<kit::SocketAddress> NameServiceServer::addresses() const {
    std::vector<kit::SocketAddress> bound;
    for (const auto& socket : sockets_) {
        bound.push_back(socket->localAddress());
    }
    return bound;
}

std::size_t NameServiceServer::sessionCount() {
    std::lock_guard guard(mutex_);
    return sessions_.size();
}

void NameServiceServer::setReportedAddress(std::optional<std::string> text) {
    std::lock_guard guard(mutex_);
    reportedAddress_ = std::move(text);
}

// The session is copied before remove, since the pointer into the table must not be used once its
// entry is gone; the notice then goes to the address the copy kept.
bool NameServiceServer::sendUnknownSession(const std::string& hostName) {
    std::lock_guard guard(mutex_);
    const NameServiceSession* session = sessions_.findByName(hostName, steadyNow());
    if (!session) {
        return false;
    }
    const NameServiceSession forgotten = *session;
    sessions_.remove(forgotten.id);
    sendUnknownSession(forgotten.socketIndex, forgotten.address);
    return true;
}

// The message is sealed and sent on the session's own lane, like the server's other replies to it.
bool NameServiceServer::sendInnerMessage(const std::string& hostName, std::span<const std::uint8_t> message) {
    std::lock_guard guard(mutex_);
    const NameServiceSession* session = sessions_.findByName(hostName, steadyNow());
    if (!session) {
        return false;
    }
    sendServerMessage(*session, message);
    return true;
}

void NameServiceServer::run(kit::Thread& thread) {
    // One buffer for the life of the loop: every wake-up would otherwise allocate and clear it again.
    std::vector<std::uint8_t> buffer(kit::kP2PMaxDatagramSize);
    kit::SocketEvent event;
    for (const auto& socket : sockets_) {
        event.add(socket);
    }
    while (!thread.stopRequested()) {
        const kit::SocketEvent::Result result = event.wait(kWaitMillis);
        // A wait that merely times out falls through, so the stop request and the sweep are still
        // checked every 200 ms when nothing arrives.
        if (result == kit::SocketEvent::Result::Stopped || result == kit::SocketEvent::Result::Failed) {
            return;
        }
        for (std::size_t i = 0; i < sockets_.size(); ++i) {
            if (event.isReadable(i)) {
                receiveFrom(i, buffer);
            }
        }
        // Silent sessions are swept on this timer only; a look-up never finds one in between.
        std::lock_guard guard(mutex_);
        // With kSweepMicros at one second, expiry runs at most once a second, however often
        // datagrams wake the loop.
        if (steadyNow() - lastSweep_ >= kSweepMicros) {
            sessions_.expire(steadyNow());
            lastSweep_ = steadyNow();
        }
    }
}

void NameServiceServer::receiveFrom(std::size_t socketIndex, std::span<std::uint8_t> buffer) {
    // Reads until the socket reports no more data with a negative count, so one wake-up drains
    // everything queued on it.
    for (;;) {
        kit::SocketAddress from;
        const ssize_t received = sockets_[socketIndex]->receiveFrom(buffer.data(), buffer.size(), from);
        if (received < 0) {
            return;
        }
        // While answering_ is off, datagrams are still read, and thus dropped, so they do not pile
        // up in the socket.
        if (answering_) {
            handleDatagram(socketIndex, from, buffer.first(static_cast<std::size_t>(received)));
        }
    }
}

void NameServiceServer::handleDatagram(std::size_t socketIndex, const kit::SocketAddress& from,
                                       std::span<std::uint8_t> datagram) {
    const kit::P2PDatagram classified = kit::P2PDatagram::classify(datagram);
    if (classified.kind != kit::P2PDatagram::Kind::NameService) {
        return;
    }
    // The lock is taken only for name-service packets; other kinds are discarded before it.
    std::lock_guard guard(mutex_);
    switch (static_cast<HnsPacketType>(classified.type)) {
    case HnsPacketType::InitializeSession:
        handleInitializeSession(socketIndex, from, classified.body);
        break;
    case HnsPacketType::ClientMessage:
        handleClientMessage(socketIndex, from, classified.body);
        break;
    default:
        break;
    }
}

void NameServiceServer::handleInitializeSession(std::size_t socketIndex, const kit::SocketAddress& from,
                                                std::span<const std::uint8_t> body) {
    // Decryption writes into this stack buffer; the plaintext span points into it and is only
    // valid within this call.
    std::array<std::uint8_t, kit::kP2PMaxDatagramSize> scratch;
    const auto plaintext = HnsWire::decrypt(cipher_, body, scratch);
    if (!plaintext) {
        return;
    }
    kit::MemoryReader reader(*plaintext);
    std::string hostName;
    std::string hostData;
    reader.readString(hostName, HnsWire::kMaxStringLength);
    reader.readString(hostData, kMaxHostDataLength);
    // An empty host name is refused; host data longer than 1024 bytes makes the read fail and
    // drops the packet.
    if (reader.failed() || hostName.empty()) {
        return;
    }
    // A refused registration (the name is held elsewhere by a host that keeps talking) gets no reply: the
    // client asks again at its next refresh.
    const NameServiceSession* session = sessions_.open(hostName, hostData, from, socketIndex, steadyNow());
    if (!session) {
        return;
    }
    // The reply carries the session id the client must put in front of its later messages, and the
    // address the server sees it at.
    kit::HnsPacketBuilder reply(HnsPacketType::InitializeSessionReply);
    reply.plaintext().writeU64(session->id);
    reply.plaintext().writeString(reportedAddress(from));
    send(socketIndex, from, reply.seal(cipher_, HnsWire::randomIv()));
}

void NameServiceServer::handleClientMessage(std::size_t socketIndex, const kit::SocketAddress& from,
                                            std::span<const std::uint8_t> body) {
    kit::MemoryReader reader(body);
    std::uint64_t sessionId = 0;
    // The session id is read in the clear before anything is decrypted, so an unknown id is
    // answered at once with UnknownSession and the client can register again.
    if (!reader.readU64(sessionId)) {
        return;
    }
    NameServiceSession* session = sessions_.findById(sessionId, steadyNow());
    if (!session) {
        sendUnknownSession(socketIndex, from);
        return;
    }
    std::array<std::uint8_t, kit::kP2PMaxDatagramSize> scratch;
    const auto plaintext = HnsWire::decrypt(cipher_, reader.readRest(), scratch);
    if (!plaintext) {
        return;
    }
    const auto message = HnsWire::checkedMessage(*plaintext);
    if (!message) {
        return;
    }
    // The address and socket are updated only after the packet decrypted and checked, so replies
    // follow a client whose address changed without letting an unchecked packet redirect them.
    session->address = from;
    session->socketIndex = socketIndex;
    sessions_.touch(*session, steadyNow());
    handleInnerMessage(*session, *message);
}

void NameServiceServer::handleInnerMessage(NameServiceSession& session,
                                           std::span<const std::uint8_t> message) {
    kit::MemoryReader reader(message);
    std::uint8_t code = 0;
    reader.readU8(code);
    kit::MemoryWriter reply;
    switch (static_cast<HnsMessageCode>(code)) {
    case HnsMessageCode::KeepAlive: {
        std::uint32_t sequence = 0;
        kit::Time clientTime = 0;
        reader.readU32(sequence);
        reader.readTime(clientTime);
        if (reader.failed()) {
            return;
        }
        // Echoing the sequence and the client's time, with the server's own clock time added, lets
        // the client match the reply and measure the round trip.
        reply.writeU8(static_cast<std::uint8_t>(HnsMessageCode::KeepAliveReply));
        reply.writeU32(sequence);
        reply.writeTime(clientTime);
        reply.writeTime(clock_->now());
        reply.writeString(reportedAddress(session.address));
        sendServerMessage(session, reply.bytes());
        return;
    }
    case HnsMessageCode::FindHost: {
        std::string hostName;
        if (!reader.readString(hostName, HnsWire::kMaxStringLength)) {
            return;
        }
        const NameServiceSession* found = sessions_.findByName(hostName, steadyNow());
        reply.writeU8(static_cast<std::uint8_t>(HnsMessageCode::FoundHost));
        reply.writeString(hostName);
        // An empty address string means not found; the age in microseconds since the host was last
        // heard follows only when it was found.
        reply.writeString(found ? found->address.toString() : std::string());
        if (found) {
            reply.writeU64(static_cast<std::uint64_t>(steadyNow() - found->lastSeen));
        }
        sendServerMessage(session, reply.bytes());
        return;
    }
    case HnsMessageCode::SendMessage: {
        std::string target;
        std::uint64_t messageId = 0;
        reader.readString(target, HnsWire::kMaxStringLength);
        reader.readU64(messageId);
        const auto data = reader.readRest();
        const NameServiceSession* to = sessions_.findByName(target, steadyNow());
        // An unknown target, a failed read or data above kMaxDataSize drops the request without
        // any reply.
        if (!reader.failed() && to && data.size() <= HnsWire::kMaxDataSize) {
            relay(session, *to, HnsMessageCode::ReceiveMessage, messageId, data);
        }
        return;
    }
    case HnsMessageCode::SendBroadcast: {
        std::uint64_t messageId = 0;
        reader.readU64(messageId);
        const auto data = reader.readRest();
        if (reader.failed() || data.size() > HnsWire::kMaxDataSize) {
            return;
        }
        for (const NameServiceSession* to : sessions_.all(steadyNow())) {
            // The sender is skipped, so a broadcast reaches every other live session but not its
            // source.
            if (to->id != session.id) {
                relay(session, *to, HnsMessageCode::ReceiveBroadcast, messageId, data);
            }
        }
        return;
    }
    default:
        return;
    }
}

void NameServiceServer::relay(const NameServiceSession& from, const NameServiceSession& to,
                              HnsMessageCode code, std::uint64_t messageId,
                              std::span<const std::uint8_t> data) {
    // On the sender's lane, so that its messages leave in the order they came.
    auto outgoing = senders_->take(from.id, to.socketIndex, to.address);
    kit::MemoryWriter& message = outgoing->packet->plaintext();
    message.writeU8(static_cast<std::uint8_t>(code));
    message.writeString(from.hostName);
    message.writeU64(messageId);
    message.writeBytes(data);
    senders_->post(from.id, std::move(outgoing));
}

void NameServiceServer::sendServerMessage(const NameServiceSession& to,
                                          std::span<const std::uint8_t> message) {
    // Messages to a session go on that session's lane, so the replies to one client leave in the
    // order they were made.
    auto outgoing = senders_->take(to.id, to.socketIndex, to.address);
    outgoing->packet->plaintext().writeBytes(message);
    senders_->post(to.id, std::move(outgoing));
}

void NameServiceServer::sendUnknownSession(std::size_t socketIndex, const kit::SocketAddress& to) {
    // The UnknownSession notice is a bare header of zero bytes plus its type, with no encrypted
    // body, so it can go to a sender whose session no longer exists.
    std::array<std::uint8_t, kit::P2PPacketHeader::kSize> datagram{};
    kit::P2PPacketHeader::seal(datagram, static_cast<std::uint8_t>(HnsPacketType::UnknownSession));
    send(socketIndex, to, datagram);
}

void NameServiceServer::send(std::size_t socketIndex, const kit::SocketAddress& to,
                             std::span<const std::uint8_t> datagram) {
    // A seal that produced no bytes leads to no send.
    if (!datagram.empty()) {
        sockets_[socketIndex]->sendTo(to, datagram.data(), datagram.size());
    }
}

std::string NameServiceServer::reportedAddress(const kit::SocketAddress& actual) const {
    // An address set through setReportedAddress replaces the observed one in every reply;
    // resetting it to nullopt returns to what each client is seen at.
    return reportedAddress_ ? *reportedAddress_ : actual.toString();
}

} // namespace devserver
