/*
 * Routes tagged log lines to an installable sink or, when none is installed, to standard error.
 * One process-wide lock guards the sink and serialises every line. logf formats into a fixed
 * buffer before handing the text to log.
 */
#include "kit/Logger.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>

namespace kit {

namespace {

std::mutex& sinkMutex() {
    static std::mutex mutex;
    return mutex;
}

LogSink& currentSink() {
    static LogSink sink;
    return sink;
}

} // namespace

void setLogSink(LogSink sink) {
    std::lock_guard lock(sinkMutex());
    currentSink() = std::move(sink);
}

void log(std::string_view tag, std::string_view message) {
    std::lock_guard lock(sinkMutex());
    if (currentSink()) {
        currentSink()(tag, message);
        return;
    }
    std::fprintf(stderr, "[%.*s] %.*s\n", static_cast<int>(tag.size()), tag.data(), static_cast<int>(message.size()),
                 message.data());
}

void logf(const char* tag, const char* format, ...) {
    // vsnprintf cuts formatted text off after 1023 characters.
    char buffer[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    log(tag, buffer);
}

} // namespace kit
