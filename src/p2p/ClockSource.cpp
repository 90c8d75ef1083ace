/*
 * Supplies the process-wide real clock: one SystemClockSource, created on the first call and then
 * shared by every caller, forwarding to kit::now and kit::steadyMicros.
 */
#include "p2p/ClockSource.h"

namespace kit {
namespace {

class SystemClockSource final : public ClockSource {
public:
    Time now() const override { return kit::now(); }
    std::int64_t steadyMicros() const override { return kit::steadyMicros(); }
};

} // namespace

Ref<ClockSource> ClockSource::system() {
    static const Ref<ClockSource> clock = std::make_shared<SystemClockSource>();
    return clock;
}

} // namespace kit
