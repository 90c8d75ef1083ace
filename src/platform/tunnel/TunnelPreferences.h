#pragma once

#include "platform/tunnel/TunnelConfiguration.h"

#include <QList>
#include <QString>
#include <optional>

namespace platform::tunnel {

// The application's saved VPN configurations: one JSON file each in the "tunnels" folder of the profile.
// They hold account details and the keychain reference of the tunnel's password, so the folder is owner-only
// (0700) and every file is written owner-only (0600) before anything goes into it. Used from the main thread.
class TunnelPreferences {
public:
    // The folder, made (or put back) owner-only.
    static QString folder();

    // Every saved configuration, oldest first. A file that cannot be read is left in place, skipped and
    // logged by name. Gives an error text when the folder cannot be read.
    static QList<TunnelConfiguration> loadAll(QString& error);
    // The saved form of one configuration, or nothing when it was never saved (or cannot be read, with the
    // reason in error).
    static std::optional<TunnelConfiguration> load(const QString& identifier, QString& error);
    // Writes the configuration's file whole (the old one stays until the new one is complete).
    static bool save(const TunnelConfiguration& configuration, QString& error);
};

} // namespace platform::tunnel
