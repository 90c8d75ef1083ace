/*
 * Frames name-service bodies. appendEncrypted writes an IV and then the AES-256-CBC ciphertext,
 * and decrypt reverses it inside a caller's scratch buffer without allocating. withCheck puts a
 * 4-byte SHA-256 fold in front of an inner message, and checkedMessage strips and verifies it. A
 * sender calls withCheck before appendEncrypted, and a receiver calls decrypt before
 * checkedMessage.
 */
#include "p2p/HnsWire.h"

#include "kit/MemoryReader.h"
#include "kit/Random.h"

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
    // The IV travels in clear ahead of the ciphertext, where decrypt takes it from the first
    // kIvSize bytes.
    out.insert(out.end(), iv.begin(), iv.end());
    out.insert(out.end(), ciphertext.begin(), ciphertext.end());
}

std::optional<std::span<const std::uint8_t>> decrypt(Aes256Cbc& cipher, std::span<const std::uint8_t> body,
                                                     std::span<std::uint8_t> scratch) {
    // Both bounds are tested before any copy. scratch must hold the whole ciphertext, because the
    // decryption happens in place there and body is const.
    if (body.size() < kIvSize || body.size() - kIvSize > scratch.size()) {
        return std::nullopt;
    }
    const std::span<const std::uint8_t> ciphertext = body.subspan(kIvSize);
    const std::span<std::uint8_t> buffer = scratch.first(ciphertext.size());
    std::copy(ciphertext.begin(), ciphertext.end(), buffer.begin());
    const std::optional<std::size_t> size = cipher.decryptInPlace(body.first<kIvSize>(), buffer);
    if (!size) {
        return std::nullopt;
    }
    // The plaintext is the front of scratch, so it stays valid only until scratch is reused.
    return buffer.first(*size);
}

std::vector<std::uint8_t> withCheck(std::span<const std::uint8_t> innerMessage) {
    std::vector<std::uint8_t> plaintext(kCheckSize + innerMessage.size());
    const std::uint32_t check = sha256Fold(innerMessage);
    for (std::size_t i = 0; i < kCheckSize; ++i) {
        // Stored low byte first: a check of 0x11223344 gives the bytes 44 33 22 11.
        plaintext[i] = static_cast<std::uint8_t>(check >> (8 * i));
    }
    std::copy(innerMessage.begin(), innerMessage.end(), plaintext.begin() + kCheckSize);
    return plaintext;
}

std::optional<std::span<const std::uint8_t>> checkedMessage(std::span<const std::uint8_t> plaintext) {
    // A plaintext of exactly 4 bytes is refused, because at least one message byte must follow the
    // check.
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

} // namespace kit::HnsWire
