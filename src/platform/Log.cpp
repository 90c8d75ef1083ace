#include "platform/Log.h"

#include "platform/Profile.h"

#include <QDateTime>
#include <QFile>
#include <QHash>
#include <QMutex>
#include <QMutexLocker>
#include <chrono>
#include <cstdio>

namespace platform {

namespace {

const QString logName = QStringLiteral("veltrano.log");

// A message is the same as another when it comes from the same place with the same text.
struct MessageKey {
    QByteArray function;
    int line = 0;
    QString text;
    bool operator==(const MessageKey& other) const {
        return line == other.line && function == other.function && text == other.text;
    }
};

size_t qHash(const MessageKey& key, size_t seed = 0) {
    return qHashMulti(seed, key.function, key.line, key.text);
}

// How often one message came within its current window, and how many of those were only counted.
struct Burst {
    qint64 windowStartMs = 0;
    int written = 0;
    qint64 counted = 0;
};

// A message repeated more often than this within one window is counted instead of written; the count is
// written once the window has passed.
constexpr int kLinesPerWindow = 3;
constexpr qint64 kWindowMs = 1000;
// The messages whose bursts are followed at once; past this many, the oldest finished ones are forgotten, and
// while every one of them is still in its window a new message is written without being followed.
constexpr qsizetype kFollowedMessages = 256;

// Everything the log holds lives until the process ends, so that a thread that logs while the statics go
// (a library's late warning) still finds a mutex and a file.
struct LogState {
    QMutex mutex;
    LogRotation rotation;
    QFile file;
    QHash<MessageKey, Burst> bursts;
    LogClock clock = nullptr;
};

LogState& state() {
    static LogState* const kept = new LogState;
    return *kept;
}

qint64 steadyMs() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

QString keptPath(const QString& current, int generation) {
    return current + QLatin1Char('.') + QString::number(generation);
}

// The open log file of the current profile.
QFile& logFile(LogState& log) {
    const QString path = Profile::filePath(logName);
    if (log.file.fileName() != path) {
        log.file.close();
        log.file.setFileName(path);
    }
    if (!log.file.isOpen()) {
        log.file.open(QIODevice::Append | QIODevice::Text);
        log.file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    }
    return log.file;
}

// Shifts the kept files one generation up and starts a new, empty log file.
void rotate(LogState& log) {
    const QString current = log.file.fileName();
    log.file.close();
    QFile::remove(keptPath(current, log.rotation.keptFiles));
    for (int generation = log.rotation.keptFiles - 1; generation >= 1; --generation) {
        QFile::rename(keptPath(current, generation), keptPath(current, generation + 1));
    }
    if (log.rotation.keptFiles > 0) {
        QFile::rename(current, keptPath(current, 1));
    } else {
        QFile::remove(current);
    }
}

void write(LogState& log, const QByteArray& function, int line, const QString& message) {
    const QByteArray text =
        QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz ")).toUtf8() +
        function + " line " + QByteArray::number(line) + " $ " + message.toUtf8() + '\n';
    std::fwrite(text.constData(), 1, size_t(text.size()), stderr);
    QFile* file = &logFile(log);
    if (file->isOpen() && file->size() > 0 && file->size() + text.size() > log.rotation.maxFileSize) {
        rotate(log);
        file = &logFile(log);
    }
    if (file->isOpen()) {
        file->write(text);
        file->flush();
    }
}

void writeCount(LogState& log, const MessageKey& key, qint64 counted) {
    write(log, key.function, key.line,
          QStringLiteral("%1 [repeated %2 more times]").arg(key.text).arg(counted));
}

// Writes the counts of the bursts whose windows have passed, and forgets the messages that are over.
void settleBursts(LogState& log, qint64 nowMs) {
    for (auto it = log.bursts.begin(); it != log.bursts.end();) {
        if (nowMs - it->windowStartMs < kWindowMs) {
            ++it;
            continue;
        }
        if (it->counted > 0)
            writeCount(log, it.key(), it->counted);
        it = log.bursts.erase(it);
    }
}

} // namespace

void setLogRotation(const LogRotation& limits) {
    LogState& log = state();
    QMutexLocker lock(&log.mutex);
    log.rotation = limits;
}

void setLogClock(LogClock clock) {
    LogState& log = state();
    QMutexLocker lock(&log.mutex);
    log.clock = clock;
}

void logLine(const char* function, int line, const QString& message) {
    LogState& log = state();
    MessageKey key{QByteArray(function), line, message};
    QMutexLocker lock(&log.mutex);
    const qint64 nowMs = log.clock ? log.clock() : steadyMs();
    auto burst = log.bursts.find(key);
    if (burst != log.bursts.end() && nowMs - burst->windowStartMs < kWindowMs) {
        if (burst->written >= kLinesPerWindow) {
            ++burst->counted;
            return;
        }
        ++burst->written;
        write(log, key.function, key.line, key.text);
        return;
    }
    settleBursts(log, nowMs);
    write(log, key.function, key.line, key.text);
    if (log.bursts.size() < kFollowedMessages)
        log.bursts.insert(std::move(key), Burst{nowMs, 1, 0});
}

} // namespace platform
