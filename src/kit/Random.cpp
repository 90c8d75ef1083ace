#include "kit/Random.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <climits>
#include <cstring>
#include <openssl/crypto.h>
#include <openssl/rand.h>
#include <pthread.h>
#include <stdexcept>

namespace kit {

namespace {

void drawFromGenerator(std::span<std::uint8_t> out) {
    while (!out.empty()) {
        const std::size_t chunk = std::min<std::size_t>(out.size(), INT_MAX);
        if (RAND_bytes(out.data(), static_cast<int>(chunk)) != 1) {
            throw std::runtime_error("the secure random source of the crypto library failed");
        }
        out = out.subspan(chunk);
    }
}

// Small draws (an IV for every name-service message, session ids) come from a pool of each thread that is
// filled from the generator a few kilobytes at a time: one call into the generator costs about as much as
// hashing a kilobyte. Bytes leave the pool once and are wiped there as they go.
constexpr std::size_t kPoolSize = 4096;
constexpr std::size_t kLargestPooledDraw = 64;

// A child made by fork starts with a copy of its parent's pools; it must never hand out the same bytes.
std::atomic<unsigned> forkGeneration{0};

void countForks() {
    [[maybe_unused]] static const int registered =
        pthread_atfork(nullptr, nullptr, [] { forkGeneration.fetch_add(1); });
}

struct Pool {
    Pool() { countForks(); }
    ~Pool() { OPENSSL_cleanse(bytes.data(), bytes.size()); }

    void take(std::span<std::uint8_t> out) {
        if (generation != forkGeneration.load() || used + out.size() > bytes.size()) {
            drawFromGenerator(bytes);
            used = 0;
            generation = forkGeneration.load();
        }
        std::memcpy(out.data(), bytes.data() + used, out.size());
        OPENSSL_cleanse(bytes.data() + used, out.size());
        used += out.size();
    }

    std::array<std::uint8_t, kPoolSize> bytes{};
    std::size_t used = kPoolSize;
    unsigned generation = 0;
};

} // namespace

void randomBytes(std::span<std::uint8_t> out) {
    if (out.size() <= kLargestPooledDraw) {
        thread_local Pool pool;
        pool.take(out);
        return;
    }
    drawFromGenerator(out);
}

std::uint64_t randomU64() {
    std::uint8_t bytes[8];
    randomBytes(bytes);
    std::uint64_t value;
    std::memcpy(&value, bytes, sizeof value);
    return value;
}

} // namespace kit
