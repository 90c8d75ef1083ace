/*
 * Lays out and seals one name-service datagram in place. The constructor fixes three offsets from
 * the packet type: the IV after the header (after a session id too, for a ClientMessage), the
 * plaintext after the IV, and the message after a check field for session packets. The writer's
 * space ends one cipher block short of the buffer. seal fills in the check, the session id and the
 * IV, encrypts from the plaintext offset, and seals the header over the resulting length.
 */
#include "p2p/HnsPacketBuilder.h"

#include "kit/Sha256.h"
#include "p2p/P2PPacketHeader.h"

#include <algorithm>

namespace kit {
namespace {

bool isSessionPacket(HnsPacketType type) {
    return type == HnsPacketType::ClientMessage || type == HnsPacketType::ServerMessage;
}

std::size_t ivOffsetFor(HnsPacketType type) {
    return P2PPacketHeader::kSize + (type == HnsPacketType::ClientMessage ? sizeof(std::uint64_t) : 0);
}

} // namespace

HnsPacketBuilder::HnsPacketBuilder(HnsPacketType type)
    : type_(type), ivOffset_(ivOffsetFor(type)), plaintextOffset_(ivOffset_ + HnsWire::kIvSize),
      messageOffset_(plaintextOffset_ + (isSessionPacket(type) ? HnsWire::kCheckSize : 0)),
      // The padding that encryption adds must fit behind the plaintext.
      writer_(buffer_.data() + messageOffset_, buffer_.size() - messageOffset_ - Aes256Cbc::kBlockSize) {}

std::span<const std::uint8_t> HnsPacketBuilder::seal(Aes256Cbc& cipher, const HnsWire::Iv& iv,
                                                     std::uint64_t sessionId) {
    // A message that overran the writer's space yields an empty span, and nothing is encrypted.
    if (writer_.failed()) {
        return {};
    }
    if (isSessionPacket(type_)) {
        MemoryWriter check(buffer_.data() + plaintextOffset_, HnsWire::kCheckSize);
        // The check is sha256Fold of the message bytes; it is written before encryption, so it is
        // encrypted along with them.
        check.writeU32(sha256Fold(writer_.bytes()));
    }
    if (type_ == HnsPacketType::ClientMessage) {
        MemoryWriter(buffer_.data() + P2PPacketHeader::kSize, sizeof sessionId).writeU64(sessionId);
    }
    std::copy(iv.begin(), iv.end(), buffer_.begin() + static_cast<std::ptrdiff_t>(ivOffset_));
    // The plaintext is the check field, when there is one, plus whatever the writer wrote.
    const std::size_t plaintextSize = messageOffset_ - plaintextOffset_ + writer_.length();
    const std::size_t ciphertextSize =
        cipher.encryptInPlace(iv, std::span(buffer_).subspan(plaintextOffset_), plaintextSize);
    const std::span<std::uint8_t> datagram = std::span(buffer_).first(plaintextOffset_ + ciphertextSize);
    P2PPacketHeader::seal(datagram, static_cast<std::uint8_t>(type_));
    return datagram;
}

HnsWire::Iv HnsPacketBuilder::firstCipherBlock() const {
    HnsWire::Iv block;
    // These bytes hold ciphertext only after seal; before it they are plaintext.
    std::copy_n(buffer_.begin() + static_cast<std::ptrdiff_t>(plaintextOffset_), block.size(), block.begin());
    return block;
}

} // namespace kit
