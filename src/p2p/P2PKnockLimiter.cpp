#include "p2p/P2PKnockLimiter.h"

#include "kit/Random.h"

namespace kit {

P2PKnockLimiter::P2PKnockLimiter()
    : salt_(randomU64()),
      sources_(kSourceBuckets, TokenBucket(kAnswersPerSecondPerSource, kAnswerBurstPerSource)) {}

bool P2PKnockLimiter::allow(const SocketAddress& from, std::int64_t nowMicros) {
    // The source's own bucket first: a flooding source must not use up the answers the others get.
    return sources_[bucketOf(from)].take(nowMicros) && all_.take(nowMicros);
}

// FNV-1a over the address bytes and the port, starting from the salt.
std::size_t P2PKnockLimiter::bucketOf(const SocketAddress& from) const {
    constexpr std::uint64_t kPrime = 0x100000001B3ull;
    std::uint64_t hash = salt_;
    const IPAddress& ip = from.ip();
    for (std::size_t i = 0; i < ip.byteCount(); ++i)
        hash = (hash ^ ip.bytes()[i]) * kPrime;
    hash = (hash ^ (from.port() & 0xFF)) * kPrime;
    hash = (hash ^ (from.port() >> 8)) * kPrime;
    return static_cast<std::size_t>(hash % kSourceBuckets);
}

} // namespace kit
