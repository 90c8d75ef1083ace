#pragma once

#include <QByteArray>
#include <QString>
#include <functional>

namespace platform {

// Registers this device for remote notifications. The completion gets the device token, or an error text and
// an empty token; it runs on the main thread after registerDevice has returned.
class PushService {
public:
    using Completion = std::function<void(const QByteArray& deviceToken, const QString& error)>;

    virtual ~PushService() = default;
    virtual void registerDevice(Completion completion) = 0;
};

} // namespace platform
