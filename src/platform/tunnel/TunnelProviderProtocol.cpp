/*
 * Converts a provider's settings to and from JSON. Byte fields, the password reference and each
 * providerConfiguration value, travel as base64 text because JSON has no raw bytes.
 */
#include "platform/tunnel/TunnelProviderProtocol.h"

namespace platform::tunnel {

namespace {

QString base64(const QByteArray& bytes) {
    // Base64 output is plain ASCII, so reading it as Latin-1 loses nothing.
    return QString::fromLatin1(bytes.toBase64());
}

QByteArray fromBase64(const QJsonValue& value) {
    // A missing or non-string value reads as empty text and so decodes to empty bytes.
    return QByteArray::fromBase64(value.toString().toLatin1());
}

} // namespace

QJsonObject TunnelProviderProtocol::toJson() const {
    QJsonObject configuration;
    for (auto entry = providerConfiguration.begin(); entry != providerConfiguration.end(); ++entry)
        configuration.insert(entry.key(), base64(entry.value()));
    return QJsonObject{
        {QStringLiteral("providerBundleIdentifier"), providerBundleIdentifier},
        {QStringLiteral("serverAddress"), serverAddress},
        {QStringLiteral("username"), username},
        {QStringLiteral("passwordReference"), base64(passwordReference)},
        {QStringLiteral("providerConfiguration"), configuration},
        {QStringLiteral("disconnectOnSleep"), disconnectOnSleep},
    };
}

TunnelProviderProtocol TunnelProviderProtocol::fromJson(const QJsonObject& object) {
    TunnelProviderProtocol protocol;
    protocol.providerBundleIdentifier = object.value(QStringLiteral("providerBundleIdentifier")).toString();
    protocol.serverAddress = object.value(QStringLiteral("serverAddress")).toString();
    protocol.username = object.value(QStringLiteral("username")).toString();
    protocol.passwordReference = fromBase64(object.value(QStringLiteral("passwordReference")));
    const QJsonObject configuration = object.value(QStringLiteral("providerConfiguration")).toObject();
    // Each entry is decoded on its own; a value that is not a string comes back as empty bytes
    // under its key.
    for (auto entry = configuration.begin(); entry != configuration.end(); ++entry)
        protocol.providerConfiguration.insert(entry.key(), fromBase64(entry.value()));
    // A missing disconnectOnSleep reads as true, matching the struct's default. The other missing
    // fields come back empty.
    protocol.disconnectOnSleep = object.value(QStringLiteral("disconnectOnSleep")).toBool(true);
    return protocol;
}

} // namespace platform::tunnel
