#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace kit {

// AES with a 256-bit key in CBC mode with PKCS#7 padding, which always adds 1 to 16 bytes: the ciphertext of
// n bytes is (n / 16 + 1) * 16 bytes long.
class Aes256Cbc {
public:
    static constexpr std::size_t kKeySize = 32;
    static constexpr std::size_t kBlockSize = 16;
    using Key = std::span<const std::uint8_t, kKeySize>;
    using Iv = std::span<const std::uint8_t, kBlockSize>;

    static std::vector<std::uint8_t> encrypt(Key key, Iv iv, std::span<const std::uint8_t> plaintext);
    // The plaintext, or nothing when the ciphertext is empty, not a multiple of 16 bytes, or badly padded
    // (the last byte p must be 1 to 16 and the last p bytes must all be p).
    static std::optional<std::vector<std::uint8_t>> decrypt(Key key, Iv iv,
                                                            std::span<const std::uint8_t> ciphertext);
};

} // namespace kit
