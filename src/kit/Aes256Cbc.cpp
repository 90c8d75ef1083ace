#include "kit/Aes256Cbc.h"

#include <climits>
#include <memory>
#include <openssl/evp.h>
#include <stdexcept>

namespace kit {

namespace {

using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, decltype(&EVP_CIPHER_CTX_free)>;

CipherContext newContext() {
    CipherContext context(EVP_CIPHER_CTX_new(), &EVP_CIPHER_CTX_free);
    if (!context) {
        throw std::bad_alloc();
    }
    return context;
}

} // namespace

std::vector<std::uint8_t> Aes256Cbc::encrypt(Key key, Iv iv, std::span<const std::uint8_t> plaintext) {
    if (plaintext.size() > INT_MAX - kBlockSize) {
        throw std::length_error("AES-256-CBC plaintext too long");
    }
    CipherContext context = newContext();
    std::vector<std::uint8_t> ciphertext((plaintext.size() / kBlockSize + 1) * kBlockSize);
    int written = 0;
    int finalWritten = 0;
    // OpenSSL's default padding is PKCS#7 as described above.
    if (EVP_EncryptInit_ex(context.get(), EVP_aes_256_cbc(), nullptr, key.data(), iv.data()) != 1 ||
        EVP_EncryptUpdate(context.get(), ciphertext.data(), &written, plaintext.data(),
                          static_cast<int>(plaintext.size())) != 1 ||
        EVP_EncryptFinal_ex(context.get(), ciphertext.data() + written, &finalWritten) != 1 ||
        static_cast<std::size_t>(written + finalWritten) != ciphertext.size()) {
        throw std::runtime_error("AES-256-CBC is not available from the crypto library");
    }
    return ciphertext;
}

std::optional<std::vector<std::uint8_t>> Aes256Cbc::decrypt(Key key, Iv iv,
                                                            std::span<const std::uint8_t> ciphertext) {
    if (ciphertext.empty() || ciphertext.size() % kBlockSize != 0 ||
        ciphertext.size() > INT_MAX - kBlockSize) {
        return std::nullopt;
    }
    CipherContext context = newContext();
    std::vector<std::uint8_t> plaintext(ciphertext.size() + kBlockSize);
    int written = 0;
    int finalWritten = 0;
    // EVP_DecryptFinal_ex checks the PKCS#7 padding byte for byte and fails on anything else.
    if (EVP_DecryptInit_ex(context.get(), EVP_aes_256_cbc(), nullptr, key.data(), iv.data()) != 1 ||
        EVP_DecryptUpdate(context.get(), plaintext.data(), &written, ciphertext.data(),
                          static_cast<int>(ciphertext.size())) != 1 ||
        EVP_DecryptFinal_ex(context.get(), plaintext.data() + written, &finalWritten) != 1) {
        return std::nullopt;
    }
    plaintext.resize(static_cast<std::size_t>(written + finalWritten));
    return plaintext;
}

} // namespace kit
