#pragma once

#include "RawPeer.h"
#include "kit/NetworkInterface.h"
#include "p2p/P2PSwitchImpl.h"
#include "p2p/P2PSwitchPackets.h"
#include "support/ManualClockSource.h"
#include "support/RecordingSwitchListener.h"

#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace kit {

// A switch on a loopback port whose threads do not run: the test feeds it datagrams and drives its management
// round by hand, on a clock it moves itself.
class OfflineSwitch {
public:
    explicit OfflineSwitch(const std::string& name = "me") {
        P2PSwitchParam param;
        param.hostName = name;
        param.port = 0;
        param.listener = listener.get();
        param.listenerRef = Ref<Referable>(listener);
        sw = _P2PSwitch_Impl::open(param, {clock, [this] { return interfaces; }, false});
    }
    ~OfflineSwitch() {
        if (sw)
            sw->close();
    }

    SocketAddress address() const { return SocketAddress(IPAddress::loopbackIPv4(), sw->port()); }
    void deliver(const SocketAddress& from, RawPeer::Bytes datagram) { sw->_processDatagram(from, datagram); }
    Ref<_P2PSwitch_Impl::_Host> host(const std::string& name) const { return sw->_getHost(name); }

    // Feeds the switch what arrives on its sockets until condition holds; false once a generous limit has
    // passed (a guard against a hang, never a measurement).
    template <class Condition> bool receiveUntil(Condition condition) {
        const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(15);
        while (!condition()) {
            if (std::chrono::steady_clock::now() > giveUp)
                return false;
            _P2PSwitch_Impl::ReadableSockets readable{true, true};
            sw->_receiveOnce(readable);
            if (!readable[0] && !readable[1]) // nothing arrived: give the sender a moment
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }

    // The next datagram that reached the peer from this switch within timeoutMillis of the previous one,
    // passing over datagrams from elsewhere.
    std::optional<RawPeer::Received> nextSentTo(RawPeer& peer, std::int64_t timeoutMillis = 1000) const {
        while (std::optional<RawPeer::Received> received = peer.receive(timeoutMillis)) {
            if (received->from == address())
                return received;
        }
        return std::nullopt;
    }

    // What reached the peer from this switch until nothing more came within timeoutMillis. Datagrams from
    // elsewhere (a switch of another test still knocking at a port the peer now has) do not count.
    std::vector<RawPeer::Received> sentTo(RawPeer& peer, std::int64_t timeoutMillis = 100) const {
        std::vector<RawPeer::Received> sent = peer.drain(timeoutMillis);
        std::erase_if(sent, [&](const RawPeer::Received& received) { return received.from != address(); });
        return sent;
    }

    // What reached the peer from this switch before the switch's answer to a knock from the peer, or nothing
    // when that answer never came. The switch sends from one socket, in order, so once the answer is in,
    // nothing it sent earlier is still on its way. Datagrams from elsewhere (a switch of another test still
    // pinging a port the peer now has) do not count.
    std::optional<std::vector<RawPeer::Received>> receivedBeforeKnockAnswer(RawPeer& peer) {
        deliver(peer.address(), {0x01});
        std::vector<RawPeer::Received> before;
        while (std::optional<RawPeer::Received> received = nextSentTo(peer, 5000)) {
            const std::optional<PingRequest> ping =
                received->type == static_cast<std::uint8_t>(P2PSwitchPacketType::PingRequest)
                    ? PingRequest::read(received->body)
                    : std::nullopt;
            if (ping && ping->targetName.empty())
                return before;
            before.push_back(std::move(*received));
        }
        return std::nullopt;
    }

    const Ref<testsupport::ManualClockSource> clock = std::make_shared<testsupport::ManualClockSource>();
    const Ref<testsupport::RecordingSwitchListener> listener =
        std::make_shared<testsupport::RecordingSwitchListener>();
    std::vector<NetworkInterface> interfaces;
    Ref<_P2PSwitch_Impl> sw;
};

} // namespace kit
