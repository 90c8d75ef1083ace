#pragma once

#include "platform/keychain/Keychain.h"

#include <QMutex>
#include <map>

namespace platform::keychain {

// A keychain that lives in memory only, for tests. Share one instance to let several users see the same
// items.
class MemoryKeychain final : public Keychain {
public:
    bool setItem(const QString& key, const QByteArray& value) override;
    std::optional<KeychainItem> item(const QString& key) override;
    bool removeItem(const QString& key) override;
    bool removeAll() override;

private:
    QMutex mutex_;
    std::map<QString, KeychainItem> items_;
    quint64 nextReference_ = 1;
};

} // namespace platform::keychain
