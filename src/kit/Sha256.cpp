#include "kit/Sha256.h"

#include <memory>
#include <openssl/evp.h>
#include <stdexcept>

namespace kit {

namespace {

[[noreturn]] void unavailable() {
    // Only a broken crypto library gets here; a zero digest would pass for a real one.
    throw std::runtime_error("SHA-256 is not available from the crypto library");
}

// Every datagram is hashed on the send and the receive path: the algorithm is fetched once, and each thread
// keeps a digest context, so a hash costs neither a look-up under the library's lock nor an allocation.
EVP_MD_CTX* threadDigestContext() {
    static EVP_MD* const algorithm = EVP_MD_fetch(nullptr, "SHA256", nullptr);
    thread_local const std::unique_ptr<EVP_MD_CTX, decltype(&EVP_MD_CTX_free)> context(EVP_MD_CTX_new(),
                                                                                       &EVP_MD_CTX_free);
    if (!algorithm || !context || EVP_DigestInit_ex2(context.get(), algorithm, nullptr) != 1) {
        unavailable();
    }
    return context.get();
}

} // namespace

Sha256Digest sha256(std::span<const std::uint8_t> data) {
    EVP_MD_CTX* context = threadDigestContext();
    Sha256Digest digest{};
    unsigned int length = 0;
    if (EVP_DigestUpdate(context, data.data(), data.size()) != 1 ||
        EVP_DigestFinal_ex(context, digest.data(), &length) != 1 || length != digest.size()) {
        unavailable();
    }
    return digest;
}

std::uint32_t sha256Fold(std::span<const std::uint8_t> data) {
    const Sha256Digest digest = sha256(data);
    std::uint32_t fold = 0;
    for (std::size_t i = 0; i < digest.size(); ++i) {
        fold ^= std::uint32_t{digest[i]} << (8 * (i % 4));
    }
    return fold;
}

} // namespace kit
