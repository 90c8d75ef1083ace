/*
 * Builds LobbySettings from the standard user defaults, one key per field, starting from the
 * built-in values. A field is overwritten only when its key holds text of the right form. Each
 * reader returns at once when the key is absent, so a missing key silently keeps the default. A
 * present but malformed value also keeps the default, and ignoreWrongForm logs only the key's
 * name.
 */
#include "lobby/LobbySettings.h"

#include "p2p/HnsDefaults.h"
#include "platform/Log.h"
#include "platform/UserDefaults.h"

#include <limits>
#include <optional>

namespace {

// The text stored under the key, or nothing when none is stored.
std::optional<QString> storedText(const char* key) {
    const QString stored = platform::UserDefaults::standard().string(QLatin1String(key));
    // A null QString means nothing is stored; an empty but stored one goes on to each reader's own
    // checks.
    if (stored.isNull())
        return std::nullopt;
    return stored;
}

void ignoreWrongForm(const char* key) {
    VLOG(QStringLiteral("The setting %1 has the wrong form and is ignored").arg(QLatin1String(key)));
}

void readNumber(const char* key, std::uint32_t lowest, std::uint32_t highest, std::uint32_t& value) {
    const auto stored = storedText(key);
    if (!stored)
        return;
    bool isNumber = false;
    // toUInt fails on signs, other characters or values beyond uint. A number outside the range,
    // such as 70000 for a port, is ignored as well.
    const uint number = stored->toUInt(&isNumber);
    if (isNumber && number >= lowest && number <= highest)
        value = number;
    else
        ignoreWrongForm(key);
}

void readText(const char* key, std::string& value) {
    const auto stored = storedText(key);
    if (!stored)
        return;
    if (stored->isEmpty())
        ignoreWrongForm(key);
    else
        value = stored->toStdString();
}

void readNames(const char* key, std::vector<std::string>& value) {
    const auto stored = storedText(key);
    if (!stored)
        return;
    // Blank names are skipped and the rest trimmed. Example: "eth0, ,wlan0 " gives eth0 and wlan0.
    // An all-blank value leaves the list empty, meaning every interface, and is never logged as
    // wrong.
    const QStringList names = stored->split(QLatin1Char(','), Qt::SkipEmptyParts);
    value.clear();
    for (const QString& name : names)
        if (!name.trimmed().isEmpty())
            value.push_back(name.trimmed().toStdString());
}

void readModulus(const char* key, kit::CBigInt& value) {
    const auto stored = storedText(key);
    if (!stored)
        return;
    // An invalid modulus keeps the built-in key; the stored text itself is never logged.
    kit::CBigInt modulus = kit::CBigInt::fromHex(stored->toStdString());
    if (modulus.isValid())
        value = modulus;
    else
        ignoreWrongForm(key);
}

} // namespace

LobbySettings::LobbySettings()
    : servicePort(kit::HnsDefaults::kPort), serviceKey(kit::HnsDefaults::kServiceKey),
      serviceRsaKey(kit::HnsDefaults::serviceRsaKey()) {}

LobbySettings LobbySettings::fromUserDefaults() {
    LobbySettings settings;
    // Only the switch port may be 0; every other number must be at least 1.
    readNumber("VELTRANO_SWITCH_PORT", 0, 65535, settings.switchPort);
    readNumber("VELTRANO_SWITCH_HOST_TIMEOUT", 1, std::numeric_limits<std::uint32_t>::max(),
               settings.hostTimeout);
    readNumber("VELTRANO_SWITCH_CHECK_INTERVAL", 1, std::numeric_limits<std::uint32_t>::max(),
               settings.checkInterval);
    readNames("VELTRANO_SWITCH_INTERFACES", settings.switchInterfaces);
    readText("VELTRANO_NAME_SERVICE", settings.serviceName);
    readNumber("VELTRANO_NAME_SERVICE_PORT", 1, 65535, settings.servicePort);
    readText("VELTRANO_NAME_SERVICE_KEY", settings.serviceKey);
    readModulus("VELTRANO_NAME_SERVICE_RSA_MODULUS", settings.serviceRsaKey.modulus);
    return settings;
}
