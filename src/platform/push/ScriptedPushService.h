#pragma once

#include "platform/push/PushService.h"

namespace platform {

// A push service for tests: answers every registration with the token or the error it was given.
class ScriptedPushService : public PushService {
public:
    void setToken(const QByteArray& token) { token_ = token; }
    void setError(const QString& error) { error_ = error; }
    int registrations() const { return registrations_; }

    void registerDevice(Completion completion) override;

private:
    QByteArray token_;
    QString error_;
    int registrations_ = 0;
};

} // namespace platform
