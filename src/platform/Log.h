#pragma once

#include <QString>

namespace platform {

// Writes one diagnostic line "<function> line <line> $ <message>" to the log file in the profile folder
// ("veltrano.log", owner-only) and to standard error. Never pass passwords, tokens, salts or keys.
void logLine(const char* function, int line, const QString& message);

} // namespace platform

// Logs a message under the calling function's name and source line.
#define VLOG(message) ::platform::logLine(__func__, __LINE__, (message))
