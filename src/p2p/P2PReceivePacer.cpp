/*
 * Counts datagrams over 250 ms windows and asks for a gathering pause only while the last window
 * was dense but not busy and this wake-up brought few datagrams.
 */
#include "p2p/P2PReceivePacer.h"

namespace kit {

std::int64_t P2PReceivePacer::pauseBeforeWait(int datagrams, std::int64_t nowMicros) {
    windowDatagrams_ += datagrams;
    if (nowMicros - windowStart_ >= kWindowMicros || nowMicros < windowStart_) {
        // 300 datagrams over 250000 microseconds give 1200 per second, which is dense.
        const std::int64_t perSecond = windowDatagrams_ * 1'000'000 / (nowMicros - windowStart_);
        dense_ = perSecond > kDenseDatagramsPerSecond && perSecond <= kBusyDatagramsPerSecond;
        windowStart_ = nowMicros;
        windowDatagrams_ = 0;
    }
    return dense_ && datagrams <= kFewPerWakeUp ? kGatherMillis : 0;
}

} // namespace kit
