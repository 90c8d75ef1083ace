#include "kit/Aes256Cbc.h"

#include <algorithm>
#include <climits>
#include <openssl/evp.h>
#include <stdexcept>
#include <utility>

namespace kit {

namespace {

// Fetched once: looking the algorithm up for every message takes a lock in the crypto library.
const EVP_CIPHER* aes256Cbc() {
    static EVP_CIPHER* const cipher = EVP_CIPHER_fetch(nullptr, "AES-256-CBC", nullptr);
    if (!cipher) {
        throw std::runtime_error("AES-256-CBC is not available from the crypto library");
    }
    return cipher;
}

} // namespace

void Aes256Cbc::ContextDeleter::operator()(EVP_CIPHER_CTX* context) const {
    EVP_CIPHER_CTX_free(context);
}

Aes256Cbc::Aes256Cbc(Key key) : encryptContext_(EVP_CIPHER_CTX_new()), decryptContext_(EVP_CIPHER_CTX_new()) {
    if (!encryptContext_ || !decryptContext_) {
        throw std::bad_alloc();
    }
    // The key schedule is made here, once. Giving the library a new IV would set the context up again, which
    // costs as much as encrypting a few hundred bytes; instead both contexts run on from message to message
    // with their chaining block known (zero at the start), padding is added and checked here, and each
    // message's IV is brought in by the XOR of its first block (see encryptInPlace and decryptInPlace).
    const Block zero{};
    if (EVP_EncryptInit_ex2(encryptContext_.get(), aes256Cbc(), key.data(), zero.data(), nullptr) != 1 ||
        EVP_DecryptInit_ex2(decryptContext_.get(), aes256Cbc(), key.data(), zero.data(), nullptr) != 1 ||
        EVP_CIPHER_CTX_set_padding(encryptContext_.get(), 0) != 1 ||
        EVP_CIPHER_CTX_set_padding(decryptContext_.get(), 0) != 1) {
        throw std::runtime_error("AES-256-CBC is not available from the crypto library");
    }
}

Aes256Cbc::~Aes256Cbc() = default;

std::size_t Aes256Cbc::encryptInPlace(Iv iv, std::span<std::uint8_t> buffer, std::size_t plaintextSize) {
    const std::size_t size = ciphertextSize(plaintextSize);
    if (size > buffer.size() || size > INT_MAX) {
        throw std::length_error("AES-256-CBC buffer too small for the padded plaintext");
    }
    // PKCS#7: 1 to 16 bytes, each holding their count.
    std::fill(buffer.begin() + static_cast<std::ptrdiff_t>(plaintextSize),
              buffer.begin() + static_cast<std::ptrdiff_t>(size),
              static_cast<std::uint8_t>(size - plaintextSize));
    std::lock_guard guard(encryptMutex_);
    // The context encrypts the first block XORed with its chaining block; XORing that and the IV in
    // beforehand leaves the block XORed with the IV, as CBC under this IV needs.
    for (std::size_t i = 0; i < kBlockSize; ++i) {
        buffer[i] ^= static_cast<std::uint8_t>(iv[i] ^ encryptChain_[i]);
    }
    int written = 0;
    if (EVP_EncryptUpdate(encryptContext_.get(), buffer.data(), &written, buffer.data(),
                          static_cast<int>(size)) != 1 ||
        static_cast<std::size_t>(written) != size) {
        throw std::runtime_error("AES-256-CBC is not available from the crypto library");
    }
    std::copy_n(buffer.begin() + static_cast<std::ptrdiff_t>(size - kBlockSize), kBlockSize,
                encryptChain_.begin());
    return size;
}

std::optional<std::size_t> Aes256Cbc::decryptInPlace(Iv iv, std::span<std::uint8_t> buffer) {
    if (buffer.empty() || buffer.size() % kBlockSize != 0 || buffer.size() > INT_MAX) {
        return std::nullopt;
    }
    std::lock_guard guard(decryptMutex_);
    // The last cipher block chains into the next message; it is overwritten here.
    Block nextChain;
    std::copy_n(buffer.end() - kBlockSize, kBlockSize, nextChain.begin());
    int written = 0;
    const bool decrypted = EVP_DecryptUpdate(decryptContext_.get(), buffer.data(), &written, buffer.data(),
                                             static_cast<int>(buffer.size())) == 1;
    const Block chain = std::exchange(decryptChain_, nextChain);
    if (!decrypted || static_cast<std::size_t>(written) != buffer.size()) {
        throw std::runtime_error("AES-256-CBC is not available from the crypto library");
    }
    // The context XORed the first block with its chaining block; this message's IV takes its place.
    for (std::size_t i = 0; i < kBlockSize; ++i) {
        buffer[i] ^= static_cast<std::uint8_t>(chain[i] ^ iv[i]);
    }
    // PKCS#7: the last byte p is 1 to 16 and the last p bytes are all p. Every case reads the same bytes, so
    // the time taken tells nothing about where the padding went wrong.
    const std::uint8_t padding = buffer.back();
    bool wrong = padding == 0 || padding > kBlockSize;
    for (std::size_t i = 1; i <= kBlockSize; ++i) {
        wrong |= (i <= padding) & (buffer[buffer.size() - i] != padding);
    }
    if (wrong) {
        return std::nullopt;
    }
    return buffer.size() - padding;
}

std::vector<std::uint8_t> Aes256Cbc::encrypt(Key key, Iv iv, std::span<const std::uint8_t> plaintext) {
    std::vector<std::uint8_t> buffer(ciphertextSize(plaintext.size()));
    std::copy(plaintext.begin(), plaintext.end(), buffer.begin());
    Aes256Cbc(key).encryptInPlace(iv, buffer, plaintext.size());
    return buffer;
}

std::optional<std::vector<std::uint8_t>> Aes256Cbc::decrypt(Key key, Iv iv,
                                                            std::span<const std::uint8_t> ciphertext) {
    std::vector<std::uint8_t> buffer(ciphertext.begin(), ciphertext.end());
    const std::optional<std::size_t> size = Aes256Cbc(key).decryptInPlace(iv, buffer);
    if (!size) {
        return std::nullopt;
    }
    buffer.resize(*size);
    return buffer;
}

} // namespace kit
