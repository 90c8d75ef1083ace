#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace kit {

// The engine's tagged logger. Lines go to standard error unless a sink is installed (the application routes
// them into its own log). Never pass secrets to it.
using LogSink = std::function<void(std::string_view tag, std::string_view message)>;

void setLogSink(LogSink sink); // an empty sink restores standard error
void log(std::string_view tag, std::string_view message);

// printf-style convenience: kit::logf("P2PSwitch", "bind to port %u failed", port).
void logf(const char* tag, const char* format, ...) __attribute__((format(printf, 2, 3)));

} // namespace kit
