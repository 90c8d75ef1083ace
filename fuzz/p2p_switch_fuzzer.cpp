// Feeds one switch a sequence of datagrams from a few loopback senders, so the packet handlers run against
// the hosts and sessions the earlier datagrams made. Each record: a byte whose low two bits pick the sender
// and whose top bit seals the rest as a packet of the type bits 2-4 pick, a length byte, and that many bytes.
// The switch's threads do not run, and its answers go only to the loopback senders.
#include "kit/Logger.h"
#include "p2p/P2PPacketHeader.h"
#include "p2p/P2PSwitchImpl.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

namespace {

constexpr std::uint32_t kDiscardPort = 9;
// The three switch packet types first, then the name service's.
constexpr std::uint8_t kTypes[] = {8, 9, 10, 1, 2, 3, 4, 5};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    kit::setLogSink([](std::string_view, std::string_view) {});
    kit::P2PSwitchParam param;
    param.hostName = "me";
    param.port = 0;
    const auto sw = kit::_P2PSwitch_Impl::open(
        param, {nullptr, [] { return std::vector<kit::NetworkInterface>(); }, false});
    if (!sw)
        return 0;
    std::size_t at = 0;
    while (at + 2 <= size) {
        const std::uint8_t control = data[at];
        const std::size_t length = std::min<std::size_t>(data[at + 1], size - at - 2);
        at += 2;
        const kit::SocketAddress from(kit::IPAddress::fromIPv4Value(0x7F000001 + (control & 3)),
                                      kDiscardPort);
        std::vector<std::uint8_t> datagram;
        if (control & 0x80) {
            datagram.assign(kit::P2PPacketHeader::kSize, 0);
            datagram.insert(datagram.end(), data + at, data + at + length);
            kit::P2PPacketHeader::seal(datagram, kTypes[(control >> 2) & 7]);
        } else {
            datagram.assign(data + at, data + at + length);
        }
        at += length;
        sw->_processDatagram(from, datagram);
    }
    if (sw->_hostsSnapshot().size() > kit::_P2PSwitch_Impl::kMaxHosts)
        std::abort();
    sw->_expireStrangerHosts(sw->_steadyNow());
    sw->close();
    return 0;
}
