#pragma once

#include "platform/push/PushService.h"

namespace platform {

// The device token of this profile: 32 random bytes made on the first registration and kept, owner-only, in a
// file of the profile folder, so the backend sees the same device on every launch.
class LocalPushService : public PushService {
public:
    static constexpr int kTokenSize = 32;

    explicit LocalPushService(QString tokenFile);

    void registerDevice(Completion completion) override;

private:
    // The stored token, made first when there is none; an error text when it cannot be read or kept.
    QByteArray loadOrCreateToken(QString* error) const;

    QString tokenFile_;
};

} // namespace platform
