// Pings, the handlers of received switch packets, message dispatch and the local-address exchange.
#include "p2p/P2PSwitchControl.h"
#include "p2p/P2PSwitchImpl.h"
#include "p2p/P2PSwitchPacketType.h"
#include "p2p/P2PSwitchPackets.h"

#include <array>

namespace kit {

namespace {

constexpr std::size_t kPingBufferSize = 256;
constexpr std::size_t kAddressesBufferSize = 5000;

} // namespace

void _P2PSwitch_Impl::_sendPingRequest(const SocketAddress& to, const std::string& targetName, bool quiet) {
    if (targetName == hostName_)
        return;
    std::array<std::uint8_t, kPingBufferSize> buffer;
    MemoryWriter writer(buffer.data(), buffer.size(), MemoryWriter::Header::Reserved);
    PingRequest request{hostName_, targetName, clock_->now()};
    if (request.write(writer)) {
        if (!quiet)
            pingLog_.log(to.toString(), _steadyNow());
        _sendPacket(to, static_cast<std::uint8_t>(P2PSwitchPacketType::PingRequest),
                    {buffer.data(), writer.length()});
    }
}

// The receive thread never pauses here: a flood of knocks must not stall the messages behind them.
void _P2PSwitch_Impl::_answerKnock(const SocketAddress& from) {
    if (knockLimiter_.allow(from, _steadyNow()))
        _sendPingRequest(from, std::string(), false);
}

void _P2PSwitch_Impl::_pingDirectSession(const _DirectUdpSession& session) {
    const std::string name = session.getHostName();
    if (!name.empty())
        _sendPingRequest(session.address, name, false);
}

void _P2PSwitch_Impl::_sendPingResponse(const _DirectUdpSession& session, const SocketAddress& to,
                                        Time echoedTime) {
    const std::string targetName = session.getHostName();
    if (targetName.empty())
        return;
    std::array<std::uint8_t, kPingBufferSize> buffer;
    MemoryWriter writer(buffer.data(), buffer.size(), MemoryWriter::Header::Reserved);
    PingResponse response{targetName, hostName_, echoedTime, clock_->now(), session.localSessionId};
    if (response.write(writer))
        _sendPacket(to, static_cast<std::uint8_t>(P2PSwitchPacketType::PingResponse),
                    {buffer.data(), writer.length()});
}

void _P2PSwitch_Impl::_processPingRequest(const SocketAddress& from, std::span<const std::uint8_t> body) {
    std::optional<PingRequest> request = PingRequest::read(body);
    if (!request || !request->isAcceptedBy(hostName_))
        return;
    pingRequestLog_.log(request->senderName + ":" + from.toString(), _steadyNow());
    // A name never seen becomes a host, which the management round looks up with the name service once the
    // application adds it. Until the name service or the host's own address exchange vouches for this
    // address, the ping gets no session and no answer: anyone can put any name into a ping, and an answer
    // would let its sender speak under that name.
    Ref<_Host> host = _addPeerHost(request->senderName);
    if (!host)
        return;
    if (Ref<_DirectUdpSession> session = _getDirectSession(host, from))
        _sendPingResponse(*session, from, request->sentTime);
}

void _P2PSwitch_Impl::_processPingResponse(const SocketAddress& from, std::span<const std::uint8_t> body) {
    std::optional<PingResponse> response = PingResponse::read(body);
    if (!response || !response->isAcceptedBy(hostName_))
        return;
    pingResponseLog_.log(response->responderName + ":" + from.toString(), _steadyNow());
    // A response makes no host, and no session at an address nobody vouched for.
    Ref<_DirectUdpSession> session = _getDirectSession(_getHost(response->responderName), from);
    if (!session)
        return;
    session->peerSessionId = response->responderSessionId;
    session->lastReceiveTime = _steadyNow();
}

void _P2PSwitch_Impl::_processDataMessage(const SocketAddress&, std::span<const std::uint8_t> body) {
    std::optional<DataMessage> message = DataMessage::read(body);
    if (!message)
        return;
    Ref<_DirectUdpSession> session = _getSessionById(message->receiverSessionId);
    if (!session || !message->isAcceptedBy(hostName_, session->getHostName()))
        return;
    session->lastReceiveTime = _steadyNow();
    _dispatchMessage(session, message->messageId, message->payload.data(),
                     static_cast<std::uint32_t>(message->payload.size()));
}

void _P2PSwitch_Impl::_dispatchMessage(const Ref<P2PSwitchSession>& session, std::uint64_t messageId,
                                       const std::uint8_t* data, std::uint32_t size) {
    if (messageId != 0) {
        _callListener([&](IP2PSwitchListener& listener) {
            listener.onReceiveMessage(this, session, messageId, data, size);
        });
        return;
    }
    if (size == 0)
        return;
    switch (static_cast<P2PSwitchControlCode>(data[0])) {
    case P2PSwitchControlCode::RequestAddresses:
        _sendLocalAddresses(session);
        break;
    case P2PSwitchControlCode::Addresses:
        _receiveHostAddresses(*session, data + 1, size - 1);
        break;
    }
}

void _P2PSwitch_Impl::_requestHostAddresses(const std::string& hostName) {
    const std::uint8_t request = static_cast<std::uint8_t>(P2PSwitchControlCode::RequestAddresses);
    _sendToHost(hostName, 0, &request, 1, P2PSwitchSendMode::Turning);
}

void _P2PSwitch_Impl::_sendLocalAddresses(const Ref<P2PSwitchSession>& session) {
    const std::vector<std::string> texts = P2PSwitchControl::announcedAddresses(interfaces_(), port_);
    std::array<std::uint8_t, kAddressesBufferSize> buffer;
    MemoryWriter writer(buffer.data(), buffer.size());
    if (P2PSwitchControl::writeAddresses(writer, texts))
        _sendToSession(session, 0, buffer.data(), static_cast<std::uint32_t>(writer.length()));
}

// The session is one the name service relays under the host's registered name, or a direct session at an
// address vouched for now: the addresses are the host's own word and vouch for its direct sessions there. The
// list replaces the host's one before, also when empty, so an address the host no longer gives loses its
// session.
void _P2PSwitch_Impl::_receiveHostAddresses(const P2PSwitchSession& session, const std::uint8_t* data,
                                            std::uint32_t size) {
    Ref<_Host> host = std::static_pointer_cast<_Host>(session.host.lock());
    if (!host)
        return;
    std::optional<std::vector<SocketAddress>> addresses = P2PSwitchControl::readAddresses({data, size});
    if (addresses)
        _setAnnouncedAddresses(host, std::move(*addresses));
}

} // namespace kit
