#pragma once

#include "kit/SocketAddress.h"
#include "p2p/TokenBucket.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kit {

// A knock is one byte from an address nobody checked, and its answer is a PingRequest of about a hundred
// bytes to that address: left alone, a flood of knocks with forged sources keeps the switch busy answering
// and makes it flood those addresses in turn. The limiter bounds the answers, in all and per source address,
// at rates far above what peers knocking at each other need (one knock per address per check interval, plus
// the one knock of a port scan that finds the port). Sources share a fixed set of buckets by a salted hash,
// so a flood from any number of addresses costs no memory; the hash is salted per switch, so which addresses
// share a peer's bucket differs from run to run. Used by the receive thread only.
class P2PKnockLimiter {
public:
    static constexpr double kAnswersPerSecond = 200;
    static constexpr double kAnswerBurst = 200;
    static constexpr double kAnswersPerSecondPerSource = 2;
    static constexpr double kAnswerBurstPerSource = 4;
    static constexpr std::size_t kSourceBuckets = 1024;

    P2PKnockLimiter();

    // Whether a knock from this address may be answered now; counts the answer when it may.
    bool allow(const SocketAddress& from, std::int64_t nowMicros);

private:
    std::size_t bucketOf(const SocketAddress& from) const;

    std::uint64_t salt_;
    TokenBucket all_{kAnswersPerSecond, kAnswerBurst};
    std::vector<TokenBucket> sources_;
};

} // namespace kit
