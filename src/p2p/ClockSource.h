#pragma once

// The clocks the switch and its name-service clients read, behind one interface so that tests can move time
// by hand instead of sleeping. Kit time fills the time fields on the wire; the steady clock measures elapsed
// time, so a step of the wall clock never makes a dead session look alive.

#include "kit/Clock.h"
#include "kit/Ref.h"

#include <cstdint>

namespace kit {

class ClockSource : public Referable {
public:
    virtual Time now() const = 0;
    virtual std::int64_t steadyMicros() const = 0;

    // The real clocks (kit::now and kit::steadyMicros).
    static Ref<ClockSource> system();
};

} // namespace kit
