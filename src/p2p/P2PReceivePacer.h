#pragma once

#include <cstdint>

namespace kit {

// When the switch's receive loop, having run its sockets dry, waits again. Every wait that a datagram ends
// is a wake-up of the receive thread, and on a busy or virtualised machine a wake-up costs several times the
// work of a datagram: under a stream of datagrams that each come alone (a flood of relayed messages from
// strangers), the thread would spend most of its time waking up. So while kDenseDatagramsPerSecond to
// kBusyDatagramsPerSecond arrive and a wake-up finds at most kFewPerWakeUp of them, the loop lets them gather
// for kGatherMillis before it waits again, and one wake-up takes several. A lobby's own traffic (its texts,
// and the voice of its peers at 25 datagrams a second each) stays below that density and is never held back.
// Above it the thread cannot afford a wake-up per datagram anyway and finds several at each; a transfer that
// fast waits for its answers (a window of messages in flight), and a pause would set its pace.
// Used by the receive thread only; times are steady-clock microseconds.
class P2PReceivePacer {
public:
    static constexpr int kDenseDatagramsPerSecond = 800;
    static constexpr int kBusyDatagramsPerSecond = 10000;
    static constexpr int kFewPerWakeUp = 4;
    static constexpr std::int64_t kGatherMillis = 2;
    // The density is judged anew over each window of this length.
    static constexpr std::int64_t kWindowMicros = 250'000;

    // The loop ran dry after taking `datagrams` since it last waited: how long it pauses before it waits
    // again (0: it waits at once).
    std::int64_t pauseBeforeWait(int datagrams, std::int64_t nowMicros);

private:
    std::int64_t windowStart_ = 0;
    std::int64_t windowDatagrams_ = 0;
    bool dense_ = false;
};

} // namespace kit
