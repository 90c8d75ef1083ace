/*
 * Lets at most linesPerWindow lines per window through to kit::log under the tag and counts the
 * rest. The first line logged in a new window is preceded by how many lines the previous window
 * dropped.
 */
#include "p2p/RateLimitedLog.h"

#include "kit/Logger.h"

namespace kit {

RateLimitedLog::RateLimitedLog(std::string tag, std::size_t linesPerWindow, std::int64_t windowMicros)
    : tag_(std::move(tag)), linesPerWindow_(linesPerWindow), windowMicros_(windowMicros) {}

void RateLimitedLog::log(std::string_view message, std::int64_t nowMicros) {
    std::size_t leftOut = 0;
    {
        std::lock_guard guard(mutex_);
        // The first call, or a reading one full window after the start, opens a new window. With
        // the defaults, lines at 0 s and 10 s fall in different windows.
        if (!started_ || nowMicros - windowStart_ >= windowMicros_) {
            started_ = true;
            windowStart_ = nowMicros;
            lines_ = 0;
            leftOut = leftOut_;
            leftOut_ = 0;
        }
        if (lines_ >= linesPerWindow_) {
            ++leftOut_;
            return;
        }
        ++lines_;
    }
    // Logging happens after the lock is released, so slow logger output never holds up other
    // callers.
    if (leftOut > 0)
        kit::log(tag_, std::to_string(leftOut) + " more lines like the next were left out");
    kit::log(tag_, message);
}

} // namespace kit
