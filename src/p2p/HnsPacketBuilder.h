#pragma once

// One encrypted name-service datagram built in a single buffer: the header, a ClientMessage's session id, the
// IV, and the plaintext, which is written where its ciphertext will stand and encrypted there. A message's
// bytes are written once and never copied on the way to the socket.

#include "kit/Aes256Cbc.h"
#include "kit/MemoryWriter.h"
#include "p2p/HnsWire.h"
#include "p2p/P2PSwitchPackets.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace kit {

class HnsPacketBuilder {
public:
    // Session packets (ClientMessage, ServerMessage) begin their plaintext with the 32-bit check of the inner
    // message; the builder fills it in when it seals.
    explicit HnsPacketBuilder(HnsPacketType type);
    HnsPacketBuilder(const HnsPacketBuilder&) = delete;
    HnsPacketBuilder& operator=(const HnsPacketBuilder&) = delete;

    // Writes the plaintext: the inner message of a session packet, else the whole plaintext.
    MemoryWriter& plaintext() { return writer_; }

    // Encrypts the plaintext under cipher with iv, where it stands, and seals the header. The datagram, or
    // nothing when the plaintext did not fit. sessionId goes in front of the IV of a ClientMessage only.
    std::span<const std::uint8_t> seal(Aes256Cbc& cipher, const HnsWire::Iv& iv, std::uint64_t sessionId = 0);

    // The first cipher block of the sealed datagram.
    HnsWire::Iv firstCipherBlock() const;

private:
    const HnsPacketType type_;
    const std::size_t ivOffset_;
    const std::size_t plaintextOffset_;
    const std::size_t messageOffset_;
    std::array<std::uint8_t, kP2PMaxDatagramSize> buffer_;
    MemoryWriter writer_;
};

} // namespace kit
