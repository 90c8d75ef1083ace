#pragma once

#include <QUrl>
#include <QVariantMap>
#include <optional>

namespace platform {

// What a launch carried: the remote notification the user opened to start the application, or a URL.
struct LaunchOptions {
    std::optional<QVariantMap> remoteNotification;
    std::optional<QUrl> url;
};

} // namespace platform
