/*
 * Measures the calling thread's processor time with its CPU clock, in nanoseconds from
 * construction, so time spent waiting or sleeping does not count toward the limit.
 */
#include "platform/picturefile/DecodeBudget.h"

#include <ctime>

namespace platform {

namespace {

std::int64_t threadTimeNs() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    // For example, 2 s and 5 ns give 2000000005.
    return std::int64_t(now.tv_sec) * 1'000'000'000 + now.tv_nsec;
}

} // namespace

DecodeClock::DecodeClock(std::chrono::milliseconds limit)
    : startNs_(threadTimeNs()), limitNs_(std::int64_t(limit.count()) * 1'000'000) {}

bool DecodeClock::exceeded() const {
    return threadTimeNs() - startNs_ > limitNs_;
}

std::chrono::microseconds DecodeClock::spent() const {
    return std::chrono::microseconds((threadTimeNs() - startNs_) / 1000);
}

} // namespace platform
