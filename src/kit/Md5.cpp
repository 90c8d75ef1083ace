/*
 * Hashes bytes with MD5 through the OpenSSL EVP interface and returns the digest as lowercase
 * hexadecimal, two digits per byte.
 */
#include "kit/Md5.h"

#include <openssl/evp.h>
#include <stdexcept>

namespace kit {

std::string md5Hex(std::string_view bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_md5(), nullptr) != 1) {
        throw std::runtime_error("MD5 is not available from the crypto library");
    }
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string hex;
    hex.reserve(2 * length);
    for (unsigned int i = 0; i < length; ++i) {
        // The high nibble comes first, so a byte 0x3F becomes "3f".
        hex += kDigits[digest[i] >> 4];
        hex += kDigits[digest[i] & 0x0F];
    }
    return hex;
}

} // namespace kit
