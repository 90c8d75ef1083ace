/*
 * Stores each configuration as a compact JSON file named after its identifier in the profile's
 * "tunnels" folder. folder creates the folder and resets its owner-only permissions on every call,
 * and filePath always goes through it. loadAll reads every .json file, keeps only those whose
 * identifier matches their own file name, and sorts them by creation time, then identifier. save
 * writes through QSaveFile and makes the temporary file owner-only before any content goes in.
 */
#include "platform/tunnel/TunnelPreferences.h"

#include "platform/Log.h"
#include "platform/Profile.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QSaveFile>
#include <algorithm>
#include <sys/stat.h>

namespace platform::tunnel {

namespace {

constexpr QFile::Permissions ownerOnlyFolder = QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner;

QString filePath(const QString& identifier) {
    // The identifier is not checked here; a caller of load passes it as is.
    return TunnelPreferences::folder() + QLatin1Char('/') + identifier + QStringLiteral(".json");
}

// Nothing with error empty when there is no such file.
std::optional<TunnelConfiguration> readFile(const QString& path, QString& error) {
    QFile file(path);
    // A missing file gives nothing with no error, which callers read as "never saved".
    if (!file.exists())
        return std::nullopt;
    if (!file.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("The VPN configuration %1 cannot be read: %2").arg(path, file.errorString());
        return std::nullopt;
    }
    // Text that is not JSON gives a null document, which is not an object, so it is reported as
    // not a configuration.
    const QJsonDocument document = QJsonDocument::fromJson(file.readAll());
    std::optional<TunnelConfiguration> configuration =
        document.isObject() ? TunnelConfiguration::fromJson(document.object()) : std::nullopt;
    if (!configuration)
        error = QStringLiteral("The VPN configuration %1 is not a configuration").arg(path);
    return configuration;
}

} // namespace

QString TunnelPreferences::folder() {
    const QString path = Profile::filePath(QStringLiteral("tunnels"));
    QDir().mkpath(path);
    QFile::setPermissions(path, ownerOnlyFolder);
    return path;
}

QList<TunnelConfiguration> TunnelPreferences::loadAll(QString& error) {
    const QDir dir(folder());
    if (!dir.isReadable()) {
        error = QStringLiteral("The VPN configurations in %1 cannot be read").arg(dir.path());
        return {};
    }
    QList<TunnelConfiguration> configurations;
    for (const QString& name : dir.entryList({QStringLiteral("*.json")}, QDir::Files)) {
        // An error for a single file is only logged, so the caller's error is set only for a
        // folder problem.
        QString unreadable;
        std::optional<TunnelConfiguration> configuration = readFile(dir.filePath(name), unreadable);
        // A file whose content names another identifier is skipped, which also keeps copies out of
        // the list. For example, "old.json" holding identifier X is skipped because its path is
        // not "X.json".
        if (configuration && filePath(configuration->identifier) == dir.filePath(name))
            configurations.append(*configuration);
        else
            VLOG(QStringLiteral("Skipping the VPN configuration file %1, which is not one").arg(name));
    }
    std::sort(configurations.begin(), configurations.end(),
              [](const TunnelConfiguration& a, const TunnelConfiguration& b) {
                  // A tie on created is broken by identifier, so the order is the same on every
                  // run.
                  return std::tie(a.created, a.identifier) < std::tie(b.created, b.identifier);
              });
    return configurations;
}

std::optional<TunnelConfiguration> TunnelPreferences::load(const QString& identifier, QString& error) {
    return readFile(filePath(identifier), error);
}

bool TunnelPreferences::save(const TunnelConfiguration& configuration, QString& error) {
    const QString path = filePath(configuration.identifier);
    QSaveFile file(path);
    // Owner-only before the first byte: the file carries the tunnel's password.
    if (!file.open(QIODevice::WriteOnly) || ::fchmod(file.handle(), S_IRUSR | S_IWUSR) != 0) {
        error =
            QStringLiteral("The VPN configuration %1 cannot be written: %2").arg(path, file.errorString());
        return false;
    }
    // The result of write is not checked here; with QSaveFile a failed write makes commit fail.
    file.write(QJsonDocument(configuration.toJson()).toJson(QJsonDocument::Compact));
    // When commit fails, the previous file is left as it was.
    if (!file.commit()) {
        error =
            QStringLiteral("The VPN configuration %1 cannot be written: %2").arg(path, file.errorString());
        return false;
    }
    return true;
}

} // namespace platform::tunnel
