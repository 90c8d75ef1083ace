#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QMap>
#include <QString>

namespace platform::tunnel {

// What a tunnel provider is given about the tunnel it serves: which provider, the server, the account and
// the provider's own configuration.
struct TunnelProviderProtocol {
    QString providerBundleIdentifier;
    QString serverAddress;
    QString username;
    // Handed to the provider as given; it is a secret and is only ever written to owner-only files and the
    // provider's standard input.
    QByteArray passwordReference;
    QMap<QString, QByteArray> providerConfiguration;
    bool disconnectOnSleep = true;

    bool operator==(const TunnelProviderProtocol& other) const = default;

    // Byte values travel as base64 text.
    QJsonObject toJson() const;
    static TunnelProviderProtocol fromJson(const QJsonObject& object);
};

} // namespace platform::tunnel
