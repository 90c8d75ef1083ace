#include "platform/Log.h"

#include "platform/Profile.h"

#include <QFile>
#include <QMutex>
#include <QMutexLocker>
#include <cstdio>

namespace platform {

namespace {

QMutex logMutex;

QFile& logFile() {
    static QFile file(Profile::filePath(QStringLiteral("veltrano.log")));
    if (!file.isOpen()) {
        file.open(QIODevice::Append | QIODevice::Text);
        file.setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    }
    return file;
}

} // namespace

void logLine(const char* function, int line, const QString& message) {
    const QByteArray text =
        QString::asprintf("%s line %d $ ", function, line).toUtf8() + message.toUtf8() + '\n';
    QMutexLocker lock(&logMutex);
    std::fwrite(text.constData(), 1, size_t(text.size()), stderr);
    QFile& file = logFile();
    if (file.isOpen()) {
        file.write(text);
        file.flush();
    }
}

} // namespace platform
