#pragma once

#include "platform/keychain/Keychain.h"

namespace platform::keychain {

// The items of one service in the desktop Secret Service (gnome-keyring, KWallet, KeePassXC), through
// libsecret. Items go to the default collection; the persistent reference is the item's D-Bus object path.
class SecretServiceKeychain final : public Keychain {
public:
    explicit SecretServiceKeychain(const QString& service);

    bool setItem(const QString& key, const QByteArray& value) override;
    std::optional<KeychainItem> item(const QString& key) override;
    bool removeItem(const QString& key) override;
    bool removeAll() override;

private:
    const QByteArray service_;
};

} // namespace platform::keychain
