#include "kit/Random.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <openssl/rand.h>
#include <stdexcept>

namespace kit {

void randomBytes(std::span<std::uint8_t> out) {
    while (!out.empty()) {
        const std::size_t chunk = std::min<std::size_t>(out.size(), INT_MAX);
        if (RAND_bytes(out.data(), static_cast<int>(chunk)) != 1) {
            throw std::runtime_error("the secure random source of the crypto library failed");
        }
        out = out.subspan(chunk);
    }
}

std::uint64_t randomU64() {
    std::uint8_t bytes[8];
    randomBytes(bytes);
    std::uint64_t value;
    std::memcpy(&value, bytes, sizeof value);
    return value;
}

} // namespace kit
