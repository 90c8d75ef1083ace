#include "platform/Log.h"

#include "platform/Profile.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fcntl.h>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <unordered_map>

namespace platform {

namespace {

const QString logName = QStringLiteral("veltrano.log");

// Where a line comes from: its function and source line.
struct Place {
    std::string function;
    int line = 0;
    bool operator==(const Place& other) const = default;
};

struct PlaceHash {
    size_t operator()(const Place& place) const {
        return std::hash<std::string>{}(place.function) ^ (size_t(place.line) * 0x9E3779B97F4A7C15ull);
    }
};

// How many lines one place wrote within its current window, and how many more were only counted.
struct Burst {
    qint64 windowStartMs = 0;
    int written = 0;
    qint64 counted = 0;
    QString firstCounted;
    bool sameText = true;
};

// A place that logs more often than this within one window is counted instead of written; the count is
// written once the window has passed.
constexpr int kLinesPerWindow = kLogLinesPerPlaceAndSecond;
constexpr qint64 kWindowMs = 1000;
// The places whose bursts are followed at once (far more than the program has log calls that fire together);
// past this many, while every one of them is still in its window, a new place is written without being
// followed.
constexpr size_t kFollowedPlaces = 1024;

// Everything the log holds lives until the process ends, so that a thread that logs while the statics go
// (a library's late warning) still finds its mutex, its file and its path.
struct LogState {
    std::mutex mutex;
    LogRotation rotation;
    std::string path;
    int profileGeneration = -1;
    int fd = -1;
    qint64 fileSize = 0;
    std::unordered_map<Place, Burst, PlaceHash> bursts;
    LogClock clock = nullptr;
    LogSettleRequest settleRequest;
    bool flushesAtExit = false;
};

LogState& state() {
    static LogState* const kept = new LogState;
    return *kept;
}

qint64 nowMs(const LogState& log) {
    if (log.clock)
        return log.clock();
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// "yyyy-MM-dd HH:mm:ss.zzz ", local time.
std::string timeStamp() {
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    tm local{};
    localtime_r(&now.tv_sec, &local);
    char text[40];
    const size_t length = strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    std::snprintf(text + length, sizeof text - length, ".%03ld ", long(now.tv_nsec / 1000000));
    return text;
}

std::string keptPath(const std::string& current, int generation) {
    return current + '.' + std::to_string(generation);
}

// Opens the log file of the current profile, when it is not open yet or the profile changed.
void openFile(LogState& log) {
    const int generation = Profile::generation();
    if (log.fd >= 0 && generation == log.profileGeneration)
        return;
    if (log.fd >= 0)
        ::close(log.fd);
    log.profileGeneration = generation;
    log.path = Profile::filePath(logName).toStdString();
    log.fd = ::open(log.path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    log.fileSize = 0;
    struct stat status {};
    if (log.fd >= 0) {
        ::fchmod(log.fd, 0600);
        if (::fstat(log.fd, &status) == 0)
            log.fileSize = status.st_size;
    }
}

// Shifts the kept files one generation up; the next line opens a new, empty log file.
void rotate(LogState& log) {
    ::close(log.fd);
    log.fd = -1;
    const std::string& current = log.path;
    std::remove(keptPath(current, log.rotation.keptFiles).c_str());
    for (int generation = log.rotation.keptFiles - 1; generation >= 1; --generation)
        std::rename(keptPath(current, generation).c_str(), keptPath(current, generation + 1).c_str());
    if (log.rotation.keptFiles > 0)
        std::rename(current.c_str(), keptPath(current, 1).c_str());
    else
        std::remove(current.c_str());
    log.profileGeneration = -1;
}

void write(LogState& log, const Place& place, const QString& message) {
    const QByteArray utf8 = message.toUtf8();
    std::string text = timeStamp();
    text.append(place.function).append(" line ").append(std::to_string(place.line)).append(" $ ");
    text.append(utf8.constData(), size_t(utf8.size())).push_back('\n');
    std::fwrite(text.data(), 1, text.size(), stderr);
    openFile(log);
    if (log.fd >= 0 && log.fileSize > 0 && log.fileSize + qint64(text.size()) > log.rotation.maxFileSize) {
        rotate(log);
        openFile(log);
    }
    if (log.fd >= 0 && ::write(log.fd, text.data(), text.size()) > 0)
        log.fileSize += qint64(text.size());
}

void writeCount(LogState& log, const Place& place, const Burst& burst) {
    const QString line =
        burst.sameText
            ? QStringLiteral("%1 [repeated %2 more times]").arg(burst.firstCounted).arg(burst.counted)
            : QStringLiteral("%1 [and %2 more lines from here, counted, not written]")
                  .arg(burst.firstCounted)
                  .arg(burst.counted);
    write(log, place, line);
}

// Writes the counts of the bursts whose windows have passed (every one, when all is set), and forgets the
// places that are over. Gives the milliseconds until the next open count's window passes, or -1 when none is
// open.
qint64 settle(LogState& log, qint64 now, bool all) {
    qint64 nextMs = -1;
    for (auto it = log.bursts.begin(); it != log.bursts.end();) {
        const qint64 leftMs = it->second.windowStartMs + kWindowMs - now;
        if (!all && leftMs > 0) {
            if (it->second.counted > 0 && (nextMs < 0 || leftMs < nextMs))
                nextMs = leftMs;
            ++it;
            continue;
        }
        if (it->second.counted > 0)
            writeCount(log, it->first, it->second);
        it = log.bursts.erase(it);
    }
    return nextMs;
}

void requestSettle(const LogState& log, qint64 delayMs) {
    if (log.settleRequest)
        log.settleRequest(delayMs);
}

} // namespace

void setLogRotation(const LogRotation& limits) {
    LogState& log = state();
    std::lock_guard lock(log.mutex);
    log.rotation = limits;
}

void setLogClock(LogClock clock) {
    LogState& log = state();
    std::lock_guard lock(log.mutex);
    log.clock = clock;
}

void setLogSettleRequest(LogSettleRequest request) {
    LogState& log = state();
    std::lock_guard lock(log.mutex);
    log.settleRequest = std::move(request);
}

void settleLog() {
    LogState& log = state();
    std::lock_guard lock(log.mutex);
    const qint64 nextMs = settle(log, nowMs(log), false);
    if (nextMs >= 0)
        requestSettle(log, nextMs);
}

void flushLog() {
    LogState& log = state();
    std::lock_guard lock(log.mutex);
    settle(log, nowMs(log), true);
}

void logLine(const char* function, int line, const QString& message) {
    LogState& log = state();
    std::lock_guard lock(log.mutex);
    if (!log.flushesAtExit) {
        log.flushesAtExit = true;
        std::atexit(flushLog);
    }
    const qint64 now = nowMs(log);
    Place place{function ? function : "", line};
    auto it = log.bursts.find(place);
    if (it != log.bursts.end() && now - it->second.windowStartMs < kWindowMs) {
        Burst& burst = it->second;
        if (burst.written < kLinesPerWindow) {
            ++burst.written;
            write(log, place, message);
        } else if (burst.counted++ == 0) {
            burst.firstCounted = message;
            requestSettle(log, burst.windowStartMs + kWindowMs - now);
        } else if (burst.sameText && message != burst.firstCounted) {
            burst.sameText = false;
        }
        return;
    }
    settle(log, now, false);
    write(log, place, message);
    if (log.bursts.size() < kFollowedPlaces)
        log.bursts.emplace(std::move(place), Burst{now, 1, 0, {}, true});
}

} // namespace platform
