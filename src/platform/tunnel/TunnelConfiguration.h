#pragma once

#include "platform/tunnel/TunnelProviderProtocol.h"

#include <QJsonObject>
#include <QString>
#include <optional>

namespace platform::tunnel {

// One saved VPN configuration of the application, as the tunnel preferences keep it.
struct TunnelConfiguration {
    // A UUID text; it names the configuration's file.
    QString identifier;
    // Milliseconds since 1970 when it was first made; orders the saved configurations, oldest first.
    qint64 created = 0;
    QString localizedDescription;
    bool enabled = false;
    std::optional<TunnelProviderProtocol> protocolConfiguration;

    // A configuration that is not saved yet, with a fresh identifier.
    static TunnelConfiguration make();

    QJsonObject toJson() const;
    // Nothing when the object is not a configuration (no UUID identifier).
    static std::optional<TunnelConfiguration> fromJson(const QJsonObject& object);
};

} // namespace platform::tunnel
