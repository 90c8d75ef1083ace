/*
 * Reads each backend setting from the user defaults and falls back to a built-in value when the
 * key is absent or its stored text fails the setting's pattern. Every accessor reads afresh on
 * each call, so a changed default takes effect on the next read.
 */
#include "backend/BackendSettings.h"

#include "backend/HostAddress.h"
#include "platform/Log.h"
#include "platform/UserDefaults.h"

#include <QRegularExpression>

namespace {

// Lowercase hex only, matched against the whole text: an identifier with uppercase letters fails,
// and the default is used.
bool isClientIdentifier(const QString& text) {
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(
        QStringLiteral("[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}")));
    return pattern.match(text).hasMatch();
}

// Exactly fifteen ASCII letters of either case, and nothing else.
bool isSalt(const QString& text) {
    static const QRegularExpression pattern(
        QRegularExpression::anchoredPattern(QStringLiteral("[A-Za-z]{15}")));
    return pattern.match(text).hasMatch();
}

// Exactly three lowercase ASCII letters.
bool isAccountSecret(const QString& text) {
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(QStringLiteral("[a-z]{3}")));
    return pattern.match(text).hasMatch();
}

QString setting(const char* key, const QString& defaultValue, bool (*isValid)(const QString&)) {
    const QString stored = platform::UserDefaults::standard().string(QLatin1String(key));
    // Only a null result counts as absent; any other text, an empty one included, goes to the
    // validator.
    if (stored.isNull())
        return defaultValue;
    if (isValid(stored))
        return stored;
    // Only the key is logged, never the rejected value.
    VLOG(QStringLiteral("The setting %1 has the wrong form and is ignored").arg(QLatin1String(key)));
    return defaultValue;
}

} // namespace

QString BackendSettings::clientIdentifier() {
    return setting("VELTRANO_CLIENT_UUID", QStringLiteral("3f6c2a9e-8b41-4d7a-9c55-e21b07d4a6f3"),
                   isClientIdentifier);
}

QString BackendSettings::defaultBackendHost() {
    return setting("VELTRANO_DEFAULT_BACKEND_HOST", QStringLiteral("api.veltrano.app"),
                   isHostWithOptionalPort);
}

QString BackendSettings::passwordSalt() {
    return setting("VELTRANO_PASSWORD_SALT", QStringLiteral("qTmVeRzLoPaNdIk"), isSalt);
}

QString BackendSettings::accountSecret() {
    return setting("VELTRANO_ACCOUNT_SECRET", QStringLiteral("vlq"), isAccountSecret);
}

QString BackendSettings::devVpnServer() {
    return setting("VELTRANO_DEV_VPN_SERVER", QStringLiteral("203.0.113.10"), isIPv4Address);
}

QString BackendSettings::liveVpnServer() {
    return setting("VELTRANO_LIVE_VPN_SERVER", QStringLiteral("203.0.113.20"), isIPv4Address);
}

QString BackendSettings::backendHostName() {
    return setting("VELTRANO_BACKEND_HOST_NAME", QStringLiteral("api.veltrano.app"), isHostWithOptionalPort);
}

QString BackendSettings::devBackendAddress() {
    return setting("VELTRANO_DEV_BACKEND_ADDRESS", QStringLiteral("203.0.113.5"), isIPv4Address);
}
