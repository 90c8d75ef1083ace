/*
 * Sorts one received datagram by its size, checksum and header type. Only switch packets are
 * unmasked here; name-service bodies stay as received.
 */
#include "p2p/P2PDatagram.h"

#include "p2p/P2PPacketHeader.h"
#include "p2p/P2PSwitchPacketType.h"

namespace kit {

P2PDatagram P2PDatagram::classify(std::span<std::uint8_t> datagram) {
    if (datagram.size() == 1) {
        return {datagram[0] == kP2PKnockByte ? Kind::Knock : Kind::Ignored, 0, {}};
    }
    // The checksum is tested before the mask is removed, because seal computes it over the masked
    // bytes.
    if (datagram.size() < P2PPacketHeader::kSize || !P2PPacketHeader::checksumMatches(datagram)) {
        return {};
    }
    const std::uint8_t type = P2PPacketHeader::read(datagram).type();
    if (type > kLastSwitchPacketType) {
        return {};
    }
    if (type >= kFirstSwitchPacketType) {
        P2PPacketHeader::applyMask(datagram);
    }
    return {type >= kFirstSwitchPacketType ? Kind::Switch : Kind::NameService, type,
            datagram.subspan(P2PPacketHeader::kSize)};
}

} // namespace kit
