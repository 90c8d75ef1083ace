#pragma once

#include "platform/keychain/Keychain.h"

#include <chrono>
#include <functional>

namespace platform::keychain {

// The items of one service in the desktop Secret Service (gnome-keyring, KWallet, KeePassXC), through
// libsecret's asynchronous calls on the keychain thread (SecretServiceThread), each within a time limit.
// Items go to the default collection; the persistent reference is the item's D-Bus object path.
class SecretServiceKeychain final : public Keychain {
public:
    // How long a call may wait for the Secret Service (which may be asking the user to unlock it).
    static constexpr std::chrono::milliseconds defaultTimeLimit{30000};

    explicit SecretServiceKeychain(const QString& service);

    bool setItem(const QString& key, const QByteArray& value) override;
    std::optional<KeychainItem> item(const QString& key) override;
    bool removeItem(const QString& key) override;
    bool removeAll() override;

    // The time limit of every call from here on.
    static void setTimeLimit(std::chrono::milliseconds limit);
    // Learns, on the main thread, what the user must do when the Secret Service is missing or does not
    // answer in time; the application shows it. Until one is set, the log alone says it.
    static void setUnavailableHandler(std::function<void(const QString& whatToDo)> handler);

private:
    const QByteArray service_;
};

} // namespace platform::keychain
