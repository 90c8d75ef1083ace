/*
 * Reads, seals and verifies the 8-byte header. seal stores the word, masks the body with it for
 * switch types, and writes the checksum last. A receiver verifies the checksum first and unmasks
 * afterwards. Fields are stored byte by byte, low byte first, so the layout does not depend on the
 * host.
 */
#include "p2p/P2PPacketHeader.h"

#include "kit/Sha256.h"
#include "p2p/P2PSwitchPacketType.h"

#include <cstring>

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

// The fold covers the word as well as the body, so a changed type or clock also fails the check.
std::uint32_t foldAfterChecksum(std::span<const std::uint8_t> datagram) {
    return sha256Fold(datagram.subspan(P2PPacketHeader::kWordOffset));
}

} // namespace

P2PPacketHeader P2PPacketHeader::read(std::span<const std::uint8_t> datagram) {
    return {loadLittleEndian(datagram.data() + kChecksumOffset),
            loadLittleEndian(datagram.data() + kWordOffset)};
}

void P2PPacketHeader::seal(std::span<std::uint8_t> datagram, std::uint8_t type, Time clock) {
    // The word must be stored first, because applyMask takes its mask from these header bytes.
    storeLittleEndian(datagram.data() + kWordOffset, makeWord(clock, type));
    if (type >= kFirstSwitchPacketType) {
        applyMask(datagram);
    }
    storeLittleEndian(datagram.data() + kChecksumOffset, foldAfterChecksum(datagram));
}

void P2PPacketHeader::applyMask(std::span<std::uint8_t> datagram) {
    // The body starts on a multiple of 4 after the word, so the word's bytes in memory order are the mask of
    // every whole 4-byte group; a data message of 5000 bytes is masked 8 bytes at a time.
    std::uint32_t word;
    std::memcpy(&word, datagram.data() + kWordOffset, sizeof word);
    // Both halves hold the same word, so wide's 8 bytes in memory are the word's 4 bytes twice on
    // either byte order. This matches mask[i % 4] for each i that is a multiple of 8.
    const std::uint64_t wide = static_cast<std::uint64_t>(word) << 32 | word;
    std::uint8_t* body = datagram.data() + kSize;
    const std::size_t size = datagram.size() - kSize;
    std::size_t i = 0;
    for (; i + sizeof wide <= size; i += sizeof wide) {
        std::uint64_t group;
        std::memcpy(&group, body + i, sizeof group);
        group ^= wide;
        std::memcpy(body + i, &group, sizeof group);
    }
    const std::uint8_t* mask = datagram.data() + kWordOffset;
    // The tail shorter than 8 bytes is masked byte by byte. For a 13-byte body the loop above
    // covers bytes 0 to 7, and this one covers 8 to 12 with mask bytes 0, 1, 2, 3 and 0.
    for (; i < size; ++i) {
        body[i] ^= mask[i % 4];
    }
}

bool P2PPacketHeader::checksumMatches(std::span<const std::uint8_t> datagram) {
    return loadLittleEndian(datagram.data() + kChecksumOffset) == foldAfterChecksum(datagram);
}

} // namespace kit
