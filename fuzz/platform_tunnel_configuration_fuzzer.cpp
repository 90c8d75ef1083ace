// Reads arbitrary bytes as a saved VPN configuration file. What reads must write back and read again to the
// same configuration.
#include "platform/tunnel/TunnelConfiguration.h"

#include <QJsonDocument>
#include <cstdint>
#include <cstdlib>

using platform::tunnel::TunnelConfiguration;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QJsonDocument document =
        QJsonDocument::fromJson(QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    if (!document.isObject())
        return 0;
    const std::optional<TunnelConfiguration> configuration = TunnelConfiguration::fromJson(document.object());
    if (!configuration)
        return 0;
    const std::optional<TunnelConfiguration> again = TunnelConfiguration::fromJson(configuration->toJson());
    if (!again || again->toJson() != configuration->toJson())
        std::abort();
    return 0;
}
