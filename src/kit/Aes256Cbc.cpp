#include "kit/Aes256Cbc.h"

#include <algorithm>
#include <climits>
#include <openssl/evp.h>
#include <stdexcept>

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
    // The key schedule is made here, once; each message only sets its IV. OpenSSL's default padding is PKCS#7
    // as described above.
    if (EVP_EncryptInit_ex2(encryptContext_.get(), aes256Cbc(), key.data(), nullptr, nullptr) != 1 ||
        EVP_DecryptInit_ex2(decryptContext_.get(), aes256Cbc(), key.data(), nullptr, nullptr) != 1) {
        throw std::runtime_error("AES-256-CBC is not available from the crypto library");
    }
}

Aes256Cbc::~Aes256Cbc() = default;

std::size_t Aes256Cbc::encryptInPlace(Iv iv, std::span<std::uint8_t> buffer, std::size_t plaintextSize) {
    const std::size_t size = ciphertextSize(plaintextSize);
    if (size > buffer.size() || size > INT_MAX) {
        throw std::length_error("AES-256-CBC buffer too small for the padded plaintext");
    }
    std::lock_guard guard(encryptMutex_);
    int written = 0;
    int finalWritten = 0;
    if (EVP_EncryptInit_ex2(encryptContext_.get(), nullptr, nullptr, iv.data(), nullptr) != 1 ||
        EVP_EncryptUpdate(encryptContext_.get(), buffer.data(), &written, buffer.data(),
                          static_cast<int>(plaintextSize)) != 1 ||
        EVP_EncryptFinal_ex(encryptContext_.get(), buffer.data() + written, &finalWritten) != 1 ||
        static_cast<std::size_t>(written + finalWritten) != size) {
        throw std::runtime_error("AES-256-CBC is not available from the crypto library");
    }
    return size;
}

std::optional<std::size_t> Aes256Cbc::decryptInPlace(Iv iv, std::span<std::uint8_t> buffer) {
    if (buffer.empty() || buffer.size() % kBlockSize != 0 || buffer.size() > INT_MAX) {
        return std::nullopt;
    }
    std::lock_guard guard(decryptMutex_);
    int written = 0;
    int finalWritten = 0;
    // EVP_DecryptFinal_ex checks the PKCS#7 padding byte for byte and fails on anything else. The library
    // holds the last block back until then, so the plaintext never runs ahead of the ciphertext it
    // overwrites.
    if (EVP_DecryptInit_ex2(decryptContext_.get(), nullptr, nullptr, iv.data(), nullptr) != 1 ||
        EVP_DecryptUpdate(decryptContext_.get(), buffer.data(), &written, buffer.data(),
                          static_cast<int>(buffer.size())) != 1 ||
        EVP_DecryptFinal_ex(decryptContext_.get(), buffer.data() + written, &finalWritten) != 1) {
        return std::nullopt;
    }
    return static_cast<std::size_t>(written + finalWritten);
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
