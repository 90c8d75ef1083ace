#pragma once

#include <ctime>

// Milliseconds of this thread's processor time (user and system) since some fixed point: on a shared machine
// the time other programs hold the processor is not counted, as wall-clock time would count it.
inline double threadMilliseconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}
