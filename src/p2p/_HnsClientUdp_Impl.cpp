/*
 * Runs the client side of the name service over UDP. Requests are built in an HnsPacketBuilder and
 * sealed: a session setup uses the init cipher, and a client message uses the session cipher with
 * a chained IV. Each is sent to the server address. Datagrams from the server enter through
 * processReceivedPacket, which decrypts them and dispatches their inner code to handlers. These
 * handlers update the session id, receive time, server time and reflexive address, then notify the
 * listener. tick drives refreshSession, which sends keep-alives or new session requests, and drops
 * finds whose wait has ended.
 */
#include "p2p/_HnsClientUdp_Impl.h"

#include "kit/Logger.h"
#include "kit/MemoryReader.h"
#include "kit/MemoryWriter.h"
#include "p2p/HnsPacketBuilder.h"
#include "p2p/IHnsClientListener.h"
#include "p2p/P2PSwitchPackets.h"

#include <array>

namespace kit {
namespace {

constexpr const char* kTag = "HnsClientUdp";

std::uint8_t codeByte(HnsMessageCode code) {
    return static_cast<std::uint8_t>(code);
}

} // namespace

// The init cipher seals only InitializeSession. The session cipher seals client messages and opens
// both reply types. The chain starts from a random IV.
_HnsClientUdp_Impl::_HnsClientUdp_Impl(const HnsClientParam& param)
    : HnsClient(param), initCipher_(sha256(param.initKey)), sessionCipher_(sha256(param.sessionKey)),
      sessionId_(param.sessionId), chainIv_(HnsWire::randomIv()) {}

_HnsClientUdp_Impl::~_HnsClientUdp_Impl() {
    close();
}

void _HnsClientUdp_Impl::close() {
    const auto guard = lock();
    // The exchange lets only the first close clear the session id; later calls find opened_
    // already false.
    if (opened_.exchange(false)) {
        sessionId_ = 0;
    }
}

bool _HnsClientUdp_Impl::processReceivedPacket(const SocketAddress& from, std::uint8_t type,
                                               const std::uint8_t* body, std::uint32_t size) {
    // Returns false for packets this client does not take: any after close, or any from an address
    // other than the server's.
    if (!opened_ || from != serverAddress_) {
        return false;
    }
    const std::span<const std::uint8_t> bytes(body, size);
    switch (static_cast<HnsPacketType>(type)) {
    case HnsPacketType::InitializeSessionReply:
        receiveInitializeSessionReply(bytes);
        break;
    case HnsPacketType::ServerMessage:
        // Server messages count only while connected, so once hostTimeout has passed, only an
        // InitializeSessionReply can bring the connection back.
        if (isConnected()) {
            receiveServerMessage(bytes);
        }
        break;
    case HnsPacketType::UnknownSession:
        // The server no longer knows our session, so a new one is requested at once instead of
        // waiting for the next tick.
        initializeSession();
        break;
    default:
        break;
    }
    // True for every packet from the server while open, even an unknown type or one that was
    // dropped.
    return true;
}

void _HnsClientUdp_Impl::tick() {
    const std::int64_t now = clock_->steadyMicros();
    const std::int64_t last = lastRefreshTime_;
    // Refreshes on the first tick, when the clock appears to have gone back, or after more than
    // checkInterval ms. With 5000 and a refresh at 0, a tick at 5000 ms waits and one at 5001 ms
    // refreshes.
    const bool due = last == kNever || elapsedMillis(last, now) < 0 ||
                     elapsedMillis(last, now) > static_cast<std::int64_t>(checkInterval.load());
    if (due) {
        refreshSession();
        // Recorded even when the send failed, so a failed refresh is retried only at the next
        // interval.
        lastRefreshTime_ = now;
    }
    std::lock_guard guard(findsMutex_);
    // Forgetting finds whose wait has run out keeps the map from holding stale names.
    std::erase_if(waitingFinds_, [&](const auto& find) { return !isWaitingSince(find.second, now); });
}

bool _HnsClientUdp_Impl::isConnected() {
    const std::int64_t last = lastReceiveTime_;
    if (!opened_ || sessionId_ == 0 || last == kNever) {
        return false;
    }
    const std::int64_t elapsed = elapsedMillis(last, clock_->steadyMicros());
    // A negative elapsed time counts as disconnected. With hostTimeout 30000, a reply 29999 ms ago
    // keeps the connection and one 30000 ms ago ends it.
    return elapsed >= 0 && elapsed < static_cast<std::int64_t>(hostTimeout.load());
}

void _HnsClientUdp_Impl::refreshSession() {
    if (!opened_) {
        return;
    }
    if (isConnected()) {
        sendKeepAlive();
    } else {
        initializeSession();
    }
}

void _HnsClientUdp_Impl::initializeSession() {
    if (!opened_) {
        return;
    }
    // Sealed with the init cipher under a fresh random IV and no session id, so it leaves the
    // message chain untouched.
    HnsPacketBuilder packet(HnsPacketType::InitializeSession);
    packet.plaintext().writeString(hostName_);
    packet.plaintext().writeString(hostData_);
    // The failure is only logged; the session stays unconnected, so the next refresh sends the
    // request again.
    if (!send(packet.seal(initCipher_, HnsWire::randomIv()))) {
        log(kTag, "Initialize Session - Can not send the packet");
    }
}

void _HnsClientUdp_Impl::sendKeepAlive() {
    HnsPacketBuilder packet(HnsPacketType::ClientMessage);
    MemoryWriter& message = packet.plaintext();
    message.writeU8(codeByte(HnsMessageCode::KeepAlive));
    // The sequence rises by one per keep-alive, atomically, even when keep-alives are sent from
    // several threads.
    message.writeU32(++keepAliveSequence_);
    // The server echoes this kit time back, and receiveKeepAliveReply measures the round trip from
    // it.
    message.writeTime(clock_->now());
    sendSessionMessage(packet);
}

void _HnsClientUdp_Impl::findHost(const std::string& hostName) {
    // While not connected, the find is dropped and no waiting entry is made.
    if (!isConnected()) {
        return;
    }
    HnsPacketBuilder packet(HnsPacketType::ClientMessage);
    MemoryWriter& message = packet.plaintext();
    message.writeU8(codeByte(HnsMessageCode::FindHost));
    message.writeString(hostName);
    {
        // Noted before it is sent: the answer may come on the receive thread at once.
        std::lock_guard guard(findsMutex_);
        // A repeated find of the same name restarts its wait.
        waitingFinds_[hostName] = clock_->steadyMicros();
    }
    sendSessionMessage(packet);
}

bool _HnsClientUdp_Impl::takeFindAnswer(const std::string& hostName) {
    std::lock_guard guard(findsMutex_);
    const auto find = waitingFinds_.find(hostName);
    if (find == waitingFinds_.end()) {
        return false;
    }
    // An answer that comes after the wait ended still removes the entry but is refused.
    const bool waiting = isWaitingSince(find->second, clock_->steadyMicros());
    waitingFinds_.erase(find);
    return waiting;
}

bool _HnsClientUdp_Impl::isWaitingSince(std::int64_t sentTime, std::int64_t now) const {
    const std::int64_t elapsed = elapsedMillis(sentTime, now);
    // The bound is inclusive, unlike isConnected: with hostTimeout 30000, a find at 0 answered at
    // exactly 30000 ms is still accepted.
    return elapsed >= 0 && elapsed <= static_cast<std::int64_t>(hostTimeout.load());
}

void _HnsClientUdp_Impl::sendBroadcast(std::uint64_t messageId, const std::uint8_t* data,
                                       std::uint32_t size) {
    // Oversized data, or no connection, drops the broadcast without notice.
    if (size > HnsWire::kMaxDataSize || !isConnected()) {
        return;
    }
    HnsPacketBuilder packet(HnsPacketType::ClientMessage);
    MemoryWriter& message = packet.plaintext();
    message.writeU8(codeByte(HnsMessageCode::SendBroadcast));
    message.writeU64(messageId);
    message.writeBytes(data, size);
    sendSessionMessage(packet);
}

void _HnsClientUdp_Impl::sendMessage(const std::string& hostName, std::uint64_t messageId,
                                     const std::uint8_t* data, std::uint32_t size) {
    if (size > HnsWire::kMaxDataSize || !isConnected()) {
        return;
    }
    HnsPacketBuilder packet(HnsPacketType::ClientMessage);
    MemoryWriter& message = packet.plaintext();
    message.writeU8(codeByte(HnsMessageCode::SendMessage));
    message.writeString(hostName);
    message.writeU64(messageId);
    message.writeBytes(data, size);
    sendSessionMessage(packet);
}

Time _HnsClientUdp_Impl::getServerTime() {
    std::lock_guard guard(serverTimeMutex_);
    if (serverTimeReceivedAt_ == kNever) {
        return 0;
    }
    // Advances the last server time by the steady microseconds since it arrived; received
    // 2,000,000 µs ago gives serverTime_ + 2,000,000. Before any keep-alive reply the result is 0.
    return serverTime_ + (clock_->steadyMicros() - serverTimeReceivedAt_);
}

void _HnsClientUdp_Impl::sendSessionMessage(HnsPacketBuilder& packet) {
    // The lock spans sealing, the IV update and the send. Two senders thus never seal under the
    // same IV, and datagrams leave in chain order.
    std::lock_guard guard(chainMutex_);
    const std::span<const std::uint8_t> datagram = packet.seal(sessionCipher_, chainIv_, sessionId_);
    // An empty result means sealing failed; the chain is not advanced, so the next message uses
    // the same IV.
    if (datagram.empty()) {
        return;
    }
    // The next message's IV is the first cipher block of this one.
    chainIv_ = packet.firstCipherBlock();
    send(datagram);
}

bool _HnsClientUdp_Impl::send(std::span<const std::uint8_t> datagram) {
    // A missing socket, an empty datagram or a negative sendTo result all count as a failed send.
    if (!socket_ || datagram.empty()) {
        return false;
    }
    return socket_->sendTo(serverAddress_, datagram.data(), datagram.size()) >= 0;
}

void _HnsClientUdp_Impl::receiveInitializeSessionReply(std::span<const std::uint8_t> body) {
    std::array<std::uint8_t, kP2PMaxDatagramSize> scratch;
    // The reply is opened with the session cipher, not the init cipher that sealed the request.
    const auto plaintext = HnsWire::decrypt(sessionCipher_, body, scratch);
    if (!plaintext) {
        return;
    }
    MemoryReader reader(*plaintext);
    std::uint64_t sessionId = 0;
    if (!reader.readU64(sessionId)) {
        return;
    }
    // The session id counts from the moment it is read, even when the address after it is unreadable.
    sessionId_ = sessionId;
    std::string address;
    if (!reader.readString(address, HnsWire::kMaxStringLength)) {
        // When the address cannot be read, the reply updates nothing beyond the session id: no
        // receive time, reflexive address or listener call.
        return;
    }
    // An empty address leaves the reflexive address as it was.
    if (!address.empty()) {
        setReflexiveAddress(SocketAddress::parse(address));
    }
    lastReceiveTime_ = clock_->steadyMicros();
    // onConnected fires for every accepted reply, including each re-initialization.
    notify([this](IHnsClientListener& listener) { listener.onConnected(this); });
}

void _HnsClientUdp_Impl::receiveServerMessage(std::span<const std::uint8_t> body) {
    std::array<std::uint8_t, kP2PMaxDatagramSize> scratch;
    const auto plaintext = HnsWire::decrypt(sessionCipher_, body, scratch);
    if (!plaintext) {
        return;
    }
    // A plaintext that checkedMessage rejects is dropped without counting as a receive.
    const auto message = HnsWire::checkedMessage(*plaintext);
    if (!message) {
        return;
    }
    lastReceiveTime_ = clock_->steadyMicros();
    dispatchInnerMessage(*message);
}

void _HnsClientUdp_Impl::dispatchInnerMessage(std::span<const std::uint8_t> message) {
    // A message needs its code byte and at least one field byte; a lone code byte is dropped.
    if (message.size() < 2) {
        return;
    }
    const auto code = static_cast<HnsMessageCode>(message[0]);
    const std::span<const std::uint8_t> fields = message.subspan(1);
    switch (code) {
    case HnsMessageCode::KeepAliveReply:
        receiveKeepAliveReply(fields);
        break;
    case HnsMessageCode::FoundHost:
        receiveFoundHost(fields);
        break;
    case HnsMessageCode::ReceiveMessage:
    case HnsMessageCode::ReceiveBroadcast:
        receiveRelayed(code, fields);
        break;
    default:
        break;
    }
}

void _HnsClientUdp_Impl::receiveKeepAliveReply(std::span<const std::uint8_t> fields) {
    MemoryReader reader(fields);
    std::uint32_t sequence = 0;
    Time echoedTime = 0;
    Time serverTime = 0;
    std::string address;
    // Failure is checked once after all four reads, so a short read anywhere drops the whole
    // reply.
    reader.readU32(sequence);
    reader.readTime(echoedTime);
    reader.readTime(serverTime);
    reader.readString(address, HnsWire::kMaxStringLength);
    if (reader.failed()) {
        return;
    }
    if (!address.empty()) {
        setReflexiveAddress(SocketAddress::parse(address));
    }
    // The echoed time is our own kit time, so the round trip is measured on the same clock.
    const std::int64_t roundTripMillis = elapsedMillis(echoedTime, clock_->now());
    {
        // The time and its steady receipt point change together under the lock, so getServerTime
        // never pairs a new time with an old receipt point.
        std::lock_guard guard(serverTimeMutex_);
        serverTime_ = serverTime;
        serverTimeReceivedAt_ = clock_->steadyMicros();
    }
    notify([&](IHnsClientListener& listener) {
        listener.onUpdateServerTime(this, serverTime, roundTripMillis);
    });
}

void _HnsClientUdp_Impl::receiveFoundHost(std::span<const std::uint8_t> fields) {
    MemoryReader reader(fields);
    HnsHostInfo info;
    std::string address;
    reader.readString(info.hostName, HnsWire::kMaxStringLength);
    reader.readString(address, HnsWire::kMaxStringLength);
    // A report with an empty address has no age field, and info keeps its default address and age.
    if (!address.empty()) {
        info.address = SocketAddress::parse(address);
        std::uint64_t age = 0;
        reader.readU64(age);
        info.age = static_cast<std::int64_t>(age);
    }
    // Parse failure short-circuits before takeFindAnswer, so a malformed report leaves the find
    // waiting. A well-formed report for no waiting find is dropped.
    if (reader.failed() || !takeFindAnswer(info.hostName)) {
        return;
    }
    notify([&](IHnsClientListener& listener) { listener.onFoundHost(this, info); });
}

void _HnsClientUdp_Impl::receiveRelayed(HnsMessageCode code, std::span<const std::uint8_t> fields) {
    MemoryReader reader(fields);
    std::string sender;
    std::uint64_t messageId = 0;
    reader.readString(sender, HnsWire::kMaxStringLength);
    reader.readU64(messageId);
    if (reader.failed()) {
        return;
    }
    // Everything after the sender and id is the payload, possibly empty. It is a view into fields,
    // valid only during the listener call.
    const std::span<const std::uint8_t> data = reader.readRest();
    const auto size = static_cast<std::uint32_t>(data.size());
    notify([&](IHnsClientListener& listener) {
        if (code == HnsMessageCode::ReceiveMessage) {
            listener.onReceiveMessage(this, sender, messageId, data.data(), size);
        } else {
            listener.onReceiveBroadcast(this, sender, messageId, data.data(), size);
        }
    });
}

} // namespace kit
