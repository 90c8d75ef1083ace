#include "platform/Log.h"

#include "platform/Profile.h"

#include <QDateTime>
#include <QFile>
#include <QMutex>
#include <QMutexLocker>
#include <cstdio>

namespace platform {

namespace {

const QString logName = QStringLiteral("veltrano.log");

QMutex logMutex;
LogRotation rotation;

QString keptPath(int generation) {
    return Profile::filePath(logName + QLatin1Char('.') + QString::number(generation));
}

QFile& logFile() {
    static QFile file(Profile::filePath(logName));
    if (!file.isOpen()) {
        file.open(QIODevice::Append | QIODevice::Text);
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    }
    return file;
}

// Shifts the kept files one generation up and starts a new, empty log file.
void rotate(QFile& file) {
    file.close();
    QFile::remove(keptPath(rotation.keptFiles));
    for (int generation = rotation.keptFiles - 1; generation >= 1; --generation) {
        QFile::rename(keptPath(generation), keptPath(generation + 1));
    }
    if (rotation.keptFiles > 0) {
        QFile::rename(file.fileName(), keptPath(1));
    } else {
        QFile::remove(file.fileName());
    }
}

} // namespace

void setLogRotation(const LogRotation& limits) {
    QMutexLocker lock(&logMutex);
    rotation = limits;
}

void logLine(const char* function, int line, const QString& message) {
    const QByteArray text =
        QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz ")).toUtf8() +
        QString::asprintf("%s line %d $ ", function, line).toUtf8() + message.toUtf8() + '\n';
    QMutexLocker lock(&logMutex);
    std::fwrite(text.constData(), 1, size_t(text.size()), stderr);
    QFile* file = &logFile();
    if (file->isOpen() && file->size() > 0 && file->size() + text.size() > rotation.maxFileSize) {
        rotate(*file);
        file = &logFile();
    }
    if (file->isOpen()) {
        file->write(text);
        file->flush();
    }
}

} // namespace platform
