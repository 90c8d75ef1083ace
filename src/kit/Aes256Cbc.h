#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <openssl/types.h>
#include <optional>
#include <span>
#include <vector>

namespace kit {

// AES with a 256-bit key in CBC mode with PKCS#7 padding, which always adds 1 to 16 bytes: the ciphertext of
// n bytes is (n / 16 + 1) * 16 bytes long.
//
// An object keeps one key's cipher contexts, so that a message costs neither a key schedule nor a look-up of
// the algorithm; its calls may come from several threads. The static calls are for one-off messages.
class Aes256Cbc {
public:
    static constexpr std::size_t kKeySize = 32;
    static constexpr std::size_t kBlockSize = 16;
    using Key = std::span<const std::uint8_t, kKeySize>;
    using Iv = std::span<const std::uint8_t, kBlockSize>;

    explicit Aes256Cbc(Key key);
    ~Aes256Cbc();
    Aes256Cbc(const Aes256Cbc&) = delete;
    Aes256Cbc& operator=(const Aes256Cbc&) = delete;

    static constexpr std::size_t ciphertextSize(std::size_t plaintextSize) {
        return (plaintextSize / kBlockSize + 1) * kBlockSize;
    }

    // Encrypts the first plaintextSize bytes of buffer where they stand; buffer must have room for
    // ciphertextSize(plaintextSize) bytes. Returns the ciphertext's length.
    std::size_t encryptInPlace(Iv iv, std::span<std::uint8_t> buffer, std::size_t plaintextSize);
    // Decrypts buffer where it stands; the plaintext's length, or nothing when the ciphertext is empty, not a
    // multiple of 16 bytes, or badly padded (the last byte p must be 1 to 16 and the last p bytes must all be
    // p).
    std::optional<std::size_t> decryptInPlace(Iv iv, std::span<std::uint8_t> buffer);

    static std::vector<std::uint8_t> encrypt(Key key, Iv iv, std::span<const std::uint8_t> plaintext);
    static std::optional<std::vector<std::uint8_t>> decrypt(Key key, Iv iv,
                                                            std::span<const std::uint8_t> ciphertext);

private:
    struct ContextDeleter {
        void operator()(EVP_CIPHER_CTX* context) const;
    };
    using Context = std::unique_ptr<EVP_CIPHER_CTX, ContextDeleter>;
    using Block = std::array<std::uint8_t, kBlockSize>;

    std::mutex encryptMutex_;
    Context encryptContext_;
    Block encryptChain_{}; // the context's chaining block: the last cipher block it wrote
    std::mutex decryptMutex_;
    Context decryptContext_;
    Block decryptChain_{}; // the last cipher block it read
};

} // namespace kit
