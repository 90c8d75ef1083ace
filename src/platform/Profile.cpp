#include "platform/Profile.h"

#include <QDir>
#include <QFile>
#include <QMutex>
#include <QStandardPaths>

namespace platform {

namespace {

QMutex folderMutex;
QString chosenFolder;

QString defaultFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/profile");
}

} // namespace

QString Profile::folder() {
    QMutexLocker lock(&folderMutex);
    if (chosenFolder.isEmpty())
        chosenFolder = defaultFolder();
    if (!QDir(chosenFolder).exists()) {
        QDir().mkpath(chosenFolder);
        QFile::setPermissions(chosenFolder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    return chosenFolder;
}

void Profile::setFolder(const QString& path) {
    QMutexLocker lock(&folderMutex);
    chosenFolder = QDir(path).absolutePath();
}

QString Profile::filePath(const QString& name) {
    return folder() + QLatin1Char('/') + name;
}

} // namespace platform
