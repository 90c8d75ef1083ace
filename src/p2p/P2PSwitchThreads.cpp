// The switch's two threads: the management round that keeps hosts reachable, and the receive loop.
#include "kit/SocketEvent.h"
#include "p2p/HnsClient.h"
#include "p2p/P2PDatagram.h"
#include "p2p/P2PPacketHeader.h"
#include "p2p/P2PReceivePacer.h"
#include "p2p/P2PSwitchImpl.h"
#include "p2p/P2PSwitchPacketType.h"

#include <algorithm>
#include <array>

namespace kit {

namespace {

constexpr std::int64_t kRoundPauseMillis = 1000;
constexpr double kHostWorkMillis = 500.0;
constexpr std::uint32_t kBroadcastEveryRounds = 3;
// The management thread pauses after each ping it sends, as it does after knocks and finds.
constexpr std::int64_t kPingPauseMillis = 2;

// Whether more than limitMillis whole milliseconds have passed since time; a time of 0 (never) always has.
bool olderThan(std::int64_t time, std::int64_t now, std::uint32_t limitMillis) {
    return time == 0 || elapsedMillis(time, now) > static_cast<std::int64_t>(limitMillis);
}

} // namespace

void _P2PSwitch_Impl::_runManagement(Thread& thread) {
    P2PPortScan scan;
    for (std::uint32_t round = 0; !thread.stopRequested(); ++round) {
        const std::vector<NetworkInterface> interfaces = _usableInterfaces();
        const std::int64_t now = _steadyNow();
        for (const Ref<HnsClient>& client : _clientsSnapshot()) {
            client->tick();
            Thread::sleepMillis(1);
        }
        _expireStrangerHosts(now);
        const std::vector<Ref<_Host>> hosts = _hostsSnapshot();
        // The host work of a round is spread over about half a second, whatever the number of hosts the
        // round works for.
        const auto worked = std::count_if(hosts.begin(), hosts.end(),
                                          [](const Ref<_Host>& host) { return !host->madeByPeer; });
        const auto pause = static_cast<std::int64_t>(
            kHostWorkMillis / static_cast<double>(std::max<std::ptrdiff_t>(worked, 1)));
        for (const Ref<_Host>& host : hosts)
            if (_manageHost(*host, now, scan))
                Thread::sleepMillis(pause);
        if (round % kBroadcastEveryRounds == 0)
            _broadcastPings(interfaces);
        Thread::sleepMillis(kRoundPauseMillis);
    }
}

bool _P2PSwitch_Impl::_manageHost(_Host& host, std::int64_t now, P2PPortScan& scan) {
    const std::uint32_t hostTimeout = hostTimeout_;
    const std::uint32_t checkInterval = checkInterval_;
    const std::vector<Ref<_DirectUdpSession>> directSessions = host.directSessions();
    for (const Ref<_DirectUdpSession>& session : directSessions)
        session->alive = !olderThan(session->lastReceiveTime, now, hostTimeout);
    for (const Ref<_TurningUdpSession>& session : host.turningSessions())
        session->alive = !olderThan(session->lastReceiveTime, now, hostTimeout);
    // A host that a stranger's packet made is kept only so that its messages have a session. Looking it up,
    // asking it for addresses, knocking at it and scanning its ports would let anyone make the switch send
    // for every name it cares to send from (a scan alone is 1024 knocks a round), and reach no one the
    // application asked for; once the application adds the host, it gets all of that.
    if (host.madeByPeer)
        return false;

    for (const Ref<_DirectUdpSession>& session : directSessions) {
        // An alive session is pinged too while it lacks the peer's session id (the peer sent data before it
        // answered a ping): only a PingResponse brings the id, and without it nothing can be sent directly.
        if (session->alive && session->peerSessionId != 0)
            continue;
        if (olderThan(session->lastPingTime, now, checkInterval)) {
            _pingDirectSession(*session);
            Thread::sleepMillis(kPingPauseMillis);
            session->lastPingTime = now;
        }
    }

    if (olderThan(host.lastFindTime, now, checkInterval)) {
        for (const Ref<HnsClient>& client : _clientsSnapshot()) {
            if (!client->isConnected())
                continue;
            client->findHost(host.name);
            Thread::sleepMillis(1);
        }
        _requestHostAddresses(host.name);
        Thread::sleepMillis(1);
        host.lastFindTime = now;
    }
    if (olderThan(host.lastKnockTime, now, checkInterval)) {
        for (const SocketAddress& address : host.pingAddresses()) {
            _sendKnock(address);
            Thread::sleepMillis(1);
        }
        host.lastKnockTime = now;
    }

    for (const Ref<_DirectUdpSession>& session : host.directSessions())
        if (session->alive)
            return true;
    // No direct path yet: knock around the peer's public port in case its NAT maps ports near it.
    for (const SocketAddress& address : host.scanAddresses())
        for (std::uint16_t port : scan.nextRound(address))
            _sendKnock(SocketAddress(address.ip(), port));
    return true;
}

void _P2PSwitch_Impl::_broadcastPings(const std::vector<NetworkInterface>& interfaces) {
    for (const NetworkInterface& entry : interfaces) {
        _sendPingRequest(SocketAddress(broadcastAddress(entry.address, entry.netmask), port_), std::string(),
                         true);
        Thread::sleepMillis(kPingPauseMillis);
    }
}

void _P2PSwitch_Impl::_runReceive(Thread& thread) {
    SocketEvent events;
    if (events.add(ipv4Socket_) && events.add(ipv6Socket_)) {
        // Both sockets are read at first; after that a socket is read again only once poll says it is
        // readable, so an idle socket costs no system call per datagram on the other.
        ReadableSockets readable{true, true};
        P2PReceivePacer pacer;
        int taken = 0;
        while (!thread.stopRequested()) {
            if (!_receiveOnce(readable))
                break;
            taken += static_cast<int>(readable[0]) + static_cast<int>(readable[1]);
            if (readable[0] || readable[1])
                continue;
            if (const std::int64_t pause = pacer.pauseBeforeWait(taken, _steadyNow()); pause > 0)
                Thread::sleepMillis(pause);
            taken = 0;
            if (events.wait() == SocketEvent::Result::Failed)
                Thread::sleepMillis(1);
            readable = {events.isReadable(0), events.isReadable(1)};
        }
    }
    if (closeSocketsOnReceiveExit_)
        _closeSockets();
}

bool _P2PSwitch_Impl::_receiveOnce() {
    ReadableSockets both{true, true};
    return _receiveOnce(both);
}

// One datagram from each readable socket in turn, so that neither socket starves the other. A socket that
// has nothing more to deliver is marked as no longer readable.
bool _P2PSwitch_Impl::_receiveOnce(ReadableSockets& readable) {
    std::array<std::uint8_t, kReceiveBufferSize> buffer;
    const Ref<Socket>* sockets[] = {&ipv4Socket_, &ipv6Socket_};
    for (std::size_t i = 0; i < readable.size(); ++i) {
        if (!readable[i])
            continue;
        SocketAddress from;
        const ssize_t received = (*sockets[i])->receiveFrom(buffer.data(), buffer.size(), from);
        if (!opened_)
            return false;
        readable[i] = received > 0;
        if (received > 0)
            _processDatagram(from, {buffer.data(), static_cast<std::size_t>(received)});
    }
    return true;
}

void _P2PSwitch_Impl::_processDatagram(const SocketAddress& from, std::span<std::uint8_t> datagram) {
    const P2PDatagram packet = P2PDatagram::classify(datagram);
    switch (packet.kind) {
    case P2PDatagram::Kind::Ignored:
        return;
    case P2PDatagram::Kind::Knock:
        _answerKnock(from);
        return;
    case P2PDatagram::Kind::NameService:
        for (const Ref<HnsClient>& client : _clientsSnapshot())
            if (client->processReceivedPacket(from, packet.type, packet.body.data(),
                                              static_cast<std::uint32_t>(packet.body.size())))
                break;
        return;
    case P2PDatagram::Kind::Switch:
        switch (static_cast<P2PSwitchPacketType>(packet.type)) {
        case P2PSwitchPacketType::PingRequest:
            _processPingRequest(from, packet.body);
            break;
        case P2PSwitchPacketType::PingResponse:
            _processPingResponse(from, packet.body);
            break;
        case P2PSwitchPacketType::DataMessage:
            _processDataMessage(from, packet.body);
            break;
        }
        return;
    }
}

} // namespace kit
