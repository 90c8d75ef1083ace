#pragma once

// The 8-byte header in front of every switch and name-service datagram: a 32-bit SHA-256 fold of the rest of
// the datagram, then a word of the sender's clock bits and the packet type. Switch packets (types 8 and up)
// also have their body masked with that word, so the bytes on the wire change from packet to packet.

#include "kit/Clock.h"

#include <cstddef>
#include <cstdint>
#include <span>

namespace kit {

struct P2PPacketHeader {
    static constexpr std::size_t kSize = 8;
    static constexpr std::size_t kChecksumOffset = 0;
    static constexpr std::size_t kWordOffset = 4;

    std::uint32_t checksum = 0;
    // Clock bits 0 to 27 in bits 4 to 31, the packet type in bits 0 to 3.
    std::uint32_t word = 0;

    std::uint8_t type() const { return word & 0x0F; }

    static std::uint32_t makeWord(Time clock, std::uint8_t type) {
        return (static_cast<std::uint32_t>(clock) << 4) | (type & 0x0F);
    }

    // The header at the start of a datagram of at least kSize bytes.
    static P2PPacketHeader read(std::span<const std::uint8_t> datagram);

    // Turns a datagram whose body is written from offset kSize into one ready to send: stores the word for
    // the type and clock, masks the body when the type is a switch type, then stores the checksum over the
    // result. The datagram must hold at least kSize bytes.
    static void seal(std::span<std::uint8_t> datagram, std::uint8_t type, Time clock = now());

    // XORs body byte k with header byte kWordOffset + (k mod 4). Applying it twice restores the body, so it
    // both masks and unmasks.
    static void applyMask(std::span<std::uint8_t> datagram);

    // Whether the stored checksum matches the fold of the bytes from kWordOffset to the end, as they are now.
    static bool checksumMatches(std::span<const std::uint8_t> datagram);
};

} // namespace kit
