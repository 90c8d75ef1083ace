/*
 * Creates saved VPN configurations and converts them to and from JSON objects. make gives each new
 * configuration a fresh UUID identifier and a creation time taken from one process-wide counter.
 * toJson writes the plain fields and adds the protocol only when one is set. fromJson rejects an
 * object whose identifier does not parse as a UUID and reads every other field with its default
 * when absent.
 */
#include "platform/tunnel/TunnelConfiguration.h"

#include <QDateTime>
#include <QMutex>
#include <QUuid>

namespace platform::tunnel {

namespace {

// Configurations made in the same millisecond still get distinct, increasing creation times.
qint64 nextCreationTime() {
    static QMutex mutex;
    static qint64 last = 0;
    QMutexLocker lock(&mutex);
    // Creation times strictly increase within the process, even across threads, because of the
    // mutex. If last is 1000 and the clock still reads 1000, the result is 1001. If the clock
    // reads 1500, the result is 1500.
    last = std::max(last + 1, QDateTime::currentMSecsSinceEpoch());
    return last;
}

} // namespace

TunnelConfiguration TunnelConfiguration::make() {
    TunnelConfiguration configuration;
    // The identifier is written without braces because TunnelPreferences uses it as the file name.
    configuration.identifier = QUuid::createUuid().toString(QUuid::WithoutBraces);
    configuration.created = nextCreationTime();
    return configuration;
}

QJsonObject TunnelConfiguration::toJson() const {
    QJsonObject object{
        {QStringLiteral("identifier"), identifier},
        {QStringLiteral("created"), created},
        {QStringLiteral("localizedDescription"), localizedDescription},
        {QStringLiteral("enabled"), enabled},
    };
    if (protocolConfiguration)
        object.insert(QStringLiteral("protocolConfiguration"), protocolConfiguration->toJson());
    return object;
}

std::optional<TunnelConfiguration> TunnelConfiguration::fromJson(const QJsonObject& object) {
    TunnelConfiguration configuration;
    configuration.identifier = object.value(QStringLiteral("identifier")).toString();
    // A missing or non-string identifier reads as empty text, which parses to a null UUID, so the
    // object is rejected.
    if (QUuid::fromString(configuration.identifier).isNull())
        return std::nullopt;
    // A missing created reads as 0, a missing description as empty text, and a missing enabled as
    // false.
    configuration.created = object.value(QStringLiteral("created")).toInteger();
    configuration.localizedDescription = object.value(QStringLiteral("localizedDescription")).toString();
    configuration.enabled = object.value(QStringLiteral("enabled")).toBool();
    const QJsonValue protocol = object.value(QStringLiteral("protocolConfiguration"));
    // Any non-object value leaves the configuration without a protocol, which startVPNTunnel
    // refuses to run.
    if (protocol.isObject())
        configuration.protocolConfiguration = TunnelProviderProtocol::fromJson(protocol.toObject());
    return configuration;
}

} // namespace platform::tunnel
