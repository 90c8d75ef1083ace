#pragma once

#include <QMutex>
#include <QSettings>
#include <QString>
#include <QVariant>

namespace platform {

// Persistent key-value settings of the application (the standard defaults) or of a named suite such as the
// app group shared with the tunnel provider. Each lives in an INI file in the profile folder. Safe to use
// from any thread.
class UserDefaults {
public:
    // The application's own defaults ("defaults.ini" in the profile folder).
    static UserDefaults& standard();

    // The defaults of a named suite ("<suiteName>.ini" in the profile folder).
    explicit UserDefaults(const QString& suiteName);

    QVariant value(const QString& key) const;
    // The text under the key, or a null text when none is stored.
    QString string(const QString& key) const;
    bool contains(const QString& key) const;
    void setValue(const QString& key, const QVariant& value);
    void remove(const QString& key);

private:
    mutable QMutex mutex_;
    QSettings settings_;
};

} // namespace platform
