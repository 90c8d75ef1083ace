/*
 * Wraps one QSettings INI file per suite, named after the suite and kept in the profile folder,
 * and serialises every access through one mutex. Each write or removal is synced to disk at once.
 */
#include "platform/UserDefaults.h"

#include "platform/Profile.h"

#include <QMutexLocker>

namespace platform {

UserDefaults& UserDefaults::standard() {
    static UserDefaults defaults(QStringLiteral("defaults"));
    return defaults;
}

UserDefaults::UserDefaults(const QString& suiteName)
    : settings_(Profile::filePath(suiteName + QStringLiteral(".ini")), QSettings::IniFormat) {}

QVariant UserDefaults::value(const QString& key) const {
    QMutexLocker lock(&mutex_);
    return settings_.value(key);
}

QString UserDefaults::string(const QString& key) const {
    const QVariant stored = value(key);
    return stored.isValid() ? stored.toString() : QString();
}

bool UserDefaults::contains(const QString& key) const {
    QMutexLocker lock(&mutex_);
    return settings_.contains(key);
}

void UserDefaults::setValue(const QString& key, const QVariant& value) {
    QMutexLocker lock(&mutex_);
    // Rows drawn again set what they already hold: the file is written only when a value changes.
    if (settings_.contains(key) && settings_.value(key) == value)
        return;
    settings_.setValue(key, value);
    settings_.sync();
}

void UserDefaults::remove(const QString& key) {
    QMutexLocker lock(&mutex_);
    settings_.remove(key);
    settings_.sync();
}

} // namespace platform
