#include "kit/Sha256.h"

#include <openssl/evp.h>
#include <stdexcept>

namespace kit {

Sha256Digest sha256(std::span<const std::uint8_t> data) {
    Sha256Digest digest{};
    unsigned int length = 0;
    if (EVP_Digest(data.data(), data.size(), digest.data(), &length, EVP_sha256(), nullptr) != 1 ||
        length != digest.size()) {
        // Only a broken crypto library gets here; a zero digest would pass for a real one.
        throw std::runtime_error("SHA-256 is not available from the crypto library");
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
