#pragma once

#include <QFile>

// The peak resident memory of this process image, in MiB: unlike getrusage's, it starts afresh at exec, not
// at the peak of the program that started it, so a benchmark that decodes each file in a process of its own
// measures each one's own.
inline double peakMiB() {
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024;
    }
    return 0;
}
