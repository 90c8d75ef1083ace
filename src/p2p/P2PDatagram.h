#pragma once

// What a datagram received on the switch's port is: a knock, a name-service packet for the name-service
// clients, a switch packet for the switch's own handlers, or nothing to act on.

#include <cstddef>
#include <cstdint>
#include <span>

namespace kit {

// A knock is this single byte, sent bare (no header, no checksum). It asks the receiver to send a PingRequest
// back.
constexpr std::uint8_t kP2PKnockByte = 0x01;

struct P2PDatagram {
    enum class Kind {
        Ignored,     // too short, damaged, foreign, or of a type nobody defines
        Knock,       // the single byte kP2PKnockByte
        NameService, // types 0 to 7: for the name-service clients, body as received
        Switch,      // types 8 to 10: body already unmasked
    };

    Kind kind = Kind::Ignored;
    std::uint8_t type = 0;
    // The bytes after the header (empty for a knock or an ignored datagram).
    std::span<const std::uint8_t> body;

    // Classifies the bytes one receive delivered. A switch packet's checksum is tested over the masked bytes,
    // and only then is the mask removed, in place; body points into datagram.
    static P2PDatagram classify(std::span<std::uint8_t> datagram);
};

} // namespace kit
