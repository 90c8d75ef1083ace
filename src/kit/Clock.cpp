#include "kit/Clock.h"

#include <chrono>
#include <ctime>

namespace kit {

Time now() {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    // The offset from UTC is a function of the UTC second, so it is looked up once per second and thread
    // rather than for every packet header that carries the time.
    thread_local time_t offsetSecond = -1;
    thread_local long offset = 0;
    if (ts.tv_sec != offsetSecond) {
        tm local{};
        localtime_r(&ts.tv_sec, &local);
        offset = local.tm_gmtoff;
        offsetSecond = ts.tv_sec;
    }
    const std::int64_t localSeconds = static_cast<std::int64_t>(ts.tv_sec) + offset;
    return localSeconds * 1'000'000 + ts.tv_nsec / 1000;
}

std::int64_t steadyMicros() {
    using namespace std::chrono;
    return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

} // namespace kit
