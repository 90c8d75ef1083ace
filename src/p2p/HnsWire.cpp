#include "p2p/HnsWire.h"

#include "kit/MemoryReader.h"
#include "kit/Random.h"
#include "p2p/P2PPacketHeader.h"

#include <algorithm>

namespace kit::HnsWire {

Iv randomIv() {
    Iv iv;
    randomBytes(iv);
    return iv;
}

void appendEncrypted(std::vector<std::uint8_t>& out, const Key& key, const Iv& iv,
                     std::span<const std::uint8_t> plaintext) {
    const std::vector<std::uint8_t> ciphertext = Aes256Cbc::encrypt(key, iv, plaintext);
    out.insert(out.end(), iv.begin(), iv.end());
    out.insert(out.end(), ciphertext.begin(), ciphertext.end());
}

std::optional<std::vector<std::uint8_t>> decrypt(const Key& key, std::span<const std::uint8_t> body) {
    if (body.size() < kIvSize) {
        return std::nullopt;
    }
    return Aes256Cbc::decrypt(key, body.first<kIvSize>(), body.subspan(kIvSize));
}

std::vector<std::uint8_t> withCheck(std::span<const std::uint8_t> innerMessage) {
    std::vector<std::uint8_t> plaintext(kCheckSize + innerMessage.size());
    const std::uint32_t check = sha256Fold(innerMessage);
    for (std::size_t i = 0; i < kCheckSize; ++i) {
        plaintext[i] = static_cast<std::uint8_t>(check >> (8 * i));
    }
    std::copy(innerMessage.begin(), innerMessage.end(), plaintext.begin() + kCheckSize);
    return plaintext;
}

std::optional<std::span<const std::uint8_t>> checkedMessage(std::span<const std::uint8_t> plaintext) {
    if (plaintext.size() <= kCheckSize) {
        return std::nullopt;
    }
    MemoryReader reader(plaintext);
    std::uint32_t check = 0;
    reader.readU32(check);
    const std::span<const std::uint8_t> message = reader.readRest();
    if (check != sha256Fold(message)) {
        return std::nullopt;
    }
    return message;
}

std::vector<std::uint8_t> datagram(HnsPacketType type, std::span<const std::uint8_t> body) {
    std::vector<std::uint8_t> bytes(P2PPacketHeader::kSize + body.size());
    std::copy(body.begin(), body.end(), bytes.begin() + P2PPacketHeader::kSize);
    P2PPacketHeader::seal(bytes, static_cast<std::uint8_t>(type));
    return bytes;
}

} // namespace kit::HnsWire
