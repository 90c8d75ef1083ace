#include "p2p/P2PPacketHeader.h"

#include "kit/Sha256.h"
#include "p2p/P2PSwitchPacketType.h"

namespace kit {
namespace {

std::uint32_t loadLittleEndian(const std::uint8_t* bytes) {
    return static_cast<std::uint32_t>(bytes[0]) | static_cast<std::uint32_t>(bytes[1]) << 8 |
           static_cast<std::uint32_t>(bytes[2]) << 16 | static_cast<std::uint32_t>(bytes[3]) << 24;
}

void storeLittleEndian(std::uint8_t* bytes, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        bytes[i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
}

std::uint32_t foldAfterChecksum(std::span<const std::uint8_t> datagram) {
    return sha256Fold(datagram.subspan(P2PPacketHeader::kWordOffset));
}

} // namespace

P2PPacketHeader P2PPacketHeader::read(std::span<const std::uint8_t> datagram) {
    return {loadLittleEndian(datagram.data() + kChecksumOffset),
            loadLittleEndian(datagram.data() + kWordOffset)};
}

void P2PPacketHeader::seal(std::span<std::uint8_t> datagram, std::uint8_t type, Time clock) {
    storeLittleEndian(datagram.data() + kWordOffset, makeWord(clock, type));
    if (type >= kFirstSwitchPacketType) {
        applyMask(datagram);
    }
    storeLittleEndian(datagram.data() + kChecksumOffset, foldAfterChecksum(datagram));
}

void P2PPacketHeader::applyMask(std::span<std::uint8_t> datagram) {
    const std::uint8_t* word = datagram.data() + kWordOffset;
    for (std::size_t i = kSize; i < datagram.size(); ++i) {
        datagram[i] ^= word[(i - kSize) % 4];
    }
}

bool P2PPacketHeader::checksumMatches(std::span<const std::uint8_t> datagram) {
    return loadLittleEndian(datagram.data() + kChecksumOffset) == foldAfterChecksum(datagram);
}

} // namespace kit
