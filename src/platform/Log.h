#pragma once

#include <QString>
#include <QtGlobal>
#include <functional>

namespace platform {

// Writes one diagnostic line "<time> <function> line <line> $ <message>" to the log file in the profile
// folder
// ("veltrano.log", owner-only) and to standard error. The time is local, to the millisecond. Never pass
// passwords, tokens, salts or keys.
// A burst from one place (the same function and line), whatever its text, is counted rather than written:
// past a few lines a second, the lines are only counted, and their number is written once the second has
// passed (on the settle request's timer, at the next line of the log, or at exit), so no input can flood the
// log or rotate the earlier log away. Any thread may log until the process ends: the log keeps its own path,
// file and clock, formats the time with the C library, and none of its state is destroyed.
void logLine(const char* function, int line, const QString& message);

// The lines one place writes within a second before the rest of that second's are counted: enough for a
// place that reports each of a few things at once (the settings of the wrong form, say).
inline constexpr int kLogLinesPerPlaceAndSecond = 8;

// Writes the counts of the bursts whose second has passed.
void settleLog();
// Writes every count still open. Runs at exit by itself.
void flushLog();

// Asked, from any thread, to call settleLog after the given milliseconds, when a burst starts being counted
// (see LogSettler). Empty: counts are written only by later lines and at exit.
using LogSettleRequest = std::function<void(qint64 delayMs)>;
void setLogSettleRequest(LogSettleRequest request);

// How far the log file grows: a line that would take it past maxFileSize first moves it to "veltrano.log.1"
// (the older ones to ".2" and on, up to keptFiles; the oldest goes), so the log of many runs stays bounded.
struct LogRotation {
    qint64 maxFileSize = 4 * 1024 * 1024;
    int keptFiles = 3;
};
void setLogRotation(const LogRotation& rotation);

// The clock that bursts are measured by, in milliseconds; null restores the steady clock. For tests.
using LogClock = qint64 (*)();
void setLogClock(LogClock clock);

} // namespace platform

// Logs a message under the calling function's name and source line.
#define VLOG(message) ::platform::logLine(__func__, __LINE__, (message))
