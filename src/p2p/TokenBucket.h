#pragma once

#include <algorithm>
#include <cstdint>

namespace kit {

// Allows events at a steady rate with room for a short burst: up to `burst` at once, refilled at `perSecond`.
// Times are steady-clock microseconds; the bucket starts full. Not locked: one thread uses a bucket.
class TokenBucket {
public:
    TokenBucket(double perSecond, double burst) : perMicro_(perSecond / 1e6), burst_(burst), tokens_(burst) {}

    // Takes one token when there is one.
    bool take(std::int64_t nowMicros) {
        if (last_ != kNever && nowMicros > last_)
            tokens_ = std::min(burst_, tokens_ + static_cast<double>(nowMicros - last_) * perMicro_);
        if (last_ == kNever || nowMicros > last_)
            last_ = nowMicros;
        if (tokens_ < 1.0)
            return false;
        tokens_ -= 1.0;
        return true;
    }

private:
    static constexpr std::int64_t kNever = INT64_MIN;
    double perMicro_;
    double burst_;
    double tokens_;
    std::int64_t last_ = kNever;
};

} // namespace kit
