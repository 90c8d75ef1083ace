// The send path: send modes, direct data messages, turning sessions and the name-service relay.
#include "p2p/HnsClient.h"
#include "p2p/P2PDatagram.h"
#include "p2p/P2PPacketHeader.h"
#include "p2p/P2PSwitchImpl.h"
#include "p2p/P2PSwitchPacketType.h"
#include "p2p/P2PSwitchPackets.h"

#include <array>

namespace kit {

bool _P2PSwitch_Impl::sendMessage(const std::string& hostName, std::uint64_t messageId, const void* data,
                                  std::uint32_t size, P2PSwitchSendMode mode) {
    // Message id 0 carries the switch's own control messages.
    if (messageId == 0)
        return false;
    return _sendToHost(hostName, messageId, data, size, mode);
}

void _P2PSwitch_Impl::sendMessageToSession(const Ref<P2PSwitchSession>& session, std::uint64_t messageId,
                                           const void* data, std::uint32_t size) {
    if (session && messageId != 0)
        _sendToSession(session, messageId, data, size);
}

// Direct, DirectOrTurning and DirectOrRelay first try the host's ready direct session, and if one
// exists its result is returned even when the send fails. Otherwise Direct gives up, DirectOrRelay
// hands the message to the first connected name-service client, and DirectOrTurning and Turning
// try each alive turning session in order until one accepts it. Unlisted modes return false.
// Example: DirectOrTurning with no ready direct session and two turning sessions, the first not
// alive, sends through the second.
bool _P2PSwitch_Impl::_sendToHost(const std::string& hostName, std::uint64_t messageId, const void* data,
                                  std::uint32_t size, P2PSwitchSendMode mode) {
    if (size > kMaxMessageSize || !opened_)
        return false;
    Ref<_Host> host = _getHost(hostName);
    if (!host)
        return false;
    switch (mode) {
    case P2PSwitchSendMode::DirectOrTurning:
    case P2PSwitchSendMode::Direct:
    case P2PSwitchSendMode::DirectOrRelay:
        if (const Ref<_DirectUdpSession> session = host->readyDirectSession())
            return _sendDirectMessage(*session, host->name, messageId, data, size);
        break;
    case P2PSwitchSendMode::Turning:
        break;
    default:
        return false;
    }
    if (mode == P2PSwitchSendMode::Direct)
        return false;
    if (mode == P2PSwitchSendMode::DirectOrRelay)
        return _relayMessage(hostName, messageId, data, size);
    for (const Ref<_TurningUdpSession>& session : host->turningSessions())
        if (session->alive && _sendTurningMessage(*session, messageId, data, size))
            return true;
    return false;
}

bool _P2PSwitch_Impl::_sendToSession(const Ref<P2PSwitchSession>& session, std::uint64_t messageId,
                                     const void* data, std::uint32_t size) {
    // Sessions reach callers through the public interface; only the switch's own kinds can carry anything.
    if (auto* direct = dynamic_cast<const _DirectUdpSession*>(session.get()))
        return _sendDirectMessage(*direct, direct->getHostName(), messageId, data, size);
    if (auto* turning = dynamic_cast<const _TurningUdpSession*>(session.get()))
        return _sendTurningMessage(*turning, messageId, data, size);
    return false;
}

bool _P2PSwitch_Impl::_sendDirectMessage(const _DirectUdpSession& session, const std::string& receiverName,
                                         std::uint64_t messageId, const void* data, std::uint32_t size) {
    // A peerSessionId of 0 means no PingResponse has set it yet; the peer looks data messages up
    // by this id, so without it nothing is sent.
    const std::uint64_t peerSessionId = session.peerSessionId;
    if (size > kMaxMessageSize || peerSessionId == 0 || receiverName.empty())
        return false;
    // The writer reserves header room at the start of buffer, so _sendPacket can seal the header
    // into the same span starting at buffer.data() without copying the body.
    std::array<std::uint8_t, kP2PMaxDatagramSize> buffer;
    MemoryWriter writer(buffer.data(), buffer.size(), MemoryWriter::Header::Reserved);
    DataMessage message;
    message.receiverSessionId = peerSessionId;
    message.senderName = hostName_;
    message.receiverName = receiverName;
    message.messageId = messageId;
    message.payload = {static_cast<const std::uint8_t*>(data), size};
    if (!message.write(writer))
        return false;
    _sendPacket(session.address, static_cast<std::uint8_t>(P2PSwitchPacketType::DataMessage),
                {buffer.data(), writer.length()});
    return true;
}

bool _P2PSwitch_Impl::_sendTurningMessage(const _TurningUdpSession& session, std::uint64_t messageId,
                                          const void* data, std::uint32_t size) {
    if (size > kMaxMessageSize)
        return false;
    Ref<HnsClient> client = _getClient(session.clientName);
    const std::string receiverName = session.getHostName();
    // The session's client may have been closed and removed since the session was made. True means
    // the client took the message, not that it arrived.
    if (!client || receiverName.empty() || !client->isConnected())
        return false;
    client->sendMessage(receiverName, messageId, static_cast<const std::uint8_t*>(data), size);
    return true;
}

bool _P2PSwitch_Impl::_relayMessage(const std::string& hostName, std::uint64_t messageId, const void* data,
                                    std::uint32_t size) {
    if (size > kMaxMessageSize || !opened_)
        return false;
    // Relaying needs no turning session for the host: any connected client is given the host name,
    // and the first one found in the snapshot is used.
    Ref<HnsClient> client = _firstConnectedClient();
    if (!client)
        return false;
    client->sendMessage(hostName, messageId, static_cast<const std::uint8_t*>(data), size);
    return true;
}

void _P2PSwitch_Impl::sendBroadcast(std::uint64_t messageId, const void* data, std::uint32_t size) {
    if (size > kMaxMessageSize || !opened_)
        return;
    if (Ref<HnsClient> client = _firstConnectedClient())
        client->sendBroadcast(messageId, static_cast<const std::uint8_t*>(data), size);
}

// The destination's address family picks the socket, so an IPv6 peer is never sent to from the
// IPv4 socket.
const Ref<Socket>& _P2PSwitch_Impl::_socketFor(const SocketAddress& to) const {
    return to.ip().isIPv6() ? ipv6Socket_ : ipv4Socket_;
}

void _P2PSwitch_Impl::_sendPacket(const SocketAddress& to, std::uint8_t type,
                                  std::span<std::uint8_t> datagram) {
    P2PPacketHeader::seal(datagram, type);
    _socketFor(to)->sendTo(to, datagram.data(), datagram.size());
}

// A knock is one raw byte with no sealed header; the receiver classifies it as a knock and answers
// with a PingRequest that names no target.
void _P2PSwitch_Impl::_sendKnock(const SocketAddress& to) {
    const std::uint8_t knock = kP2PKnockByte;
    _socketFor(to)->sendTo(to, &knock, 1);
}

} // namespace kit
