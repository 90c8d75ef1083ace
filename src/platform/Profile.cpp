/*
 * Keeps the chosen profile folder and a count of choices in one process-wide state behind a mutex.
 * On every call, folder falls back to the default location when nothing was chosen, and creates
 * the folder with owner-only permissions when it is missing. setFolder stores an absolute path and
 * raises the generation.
 */
#include "platform/Profile.h"

#include <QDir>
#include <QFile>
#include <QMutex>
#include <QStandardPaths>

namespace platform {

namespace {

// The chosen folder lives until the process ends, so the log can still ask for it while the statics go.
struct ProfileState {
    QMutex mutex;
    QString chosenFolder;
    int generation = 0;
};

ProfileState& state() {
    // Allocated and never deleted, so no destructor runs at exit and callers during teardown still
    // find it.
    static ProfileState* const kept = new ProfileState;
    return *kept;
}

QString defaultFolder() {
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation) + QStringLiteral("/profile");
}

} // namespace

QString Profile::folder() {
    ProfileState& profile = state();
    QMutexLocker lock(&profile.mutex);
    if (profile.chosenFolder.isEmpty())
        profile.chosenFolder = defaultFolder();
    if (!QDir(profile.chosenFolder).exists()) {
        QDir().mkpath(profile.chosenFolder);
        QFile::setPermissions(profile.chosenFolder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    }
    return profile.chosenFolder;
}

void Profile::setFolder(const QString& path) {
    ProfileState& profile = state();
    QMutexLocker lock(&profile.mutex);
    // A relative path is resolved against the current directory now, so a later change of
    // directory does not move the profile.
    profile.chosenFolder = QDir(path).absolutePath();
    ++profile.generation;
}

int Profile::generation() {
    ProfileState& profile = state();
    QMutexLocker lock(&profile.mutex);
    return profile.generation;
}

QString Profile::filePath(const QString& name) {
    return folder() + QLatin1Char('/') + name;
}

} // namespace platform
