#pragma once

#include "platform/keychain/Keychain.h"

#include <QByteArray>
#include <QString>
#include <memory>

// The account's items in the keychain, under the service named by the application's identifier. Reports no
// failure: stores and removals have no result and reads give empty when an item is missing or cannot be read
// (the keychain logs why, and what to start when no Secret Service runs). Safe to use from any thread;
// several stores address the same items.
class SharedKeychain {
public:
    // The desktop Secret Service. The service is the application's desktop file name (its reverse-DNS
    // identifier) and the profile folder; without a desktop file name the process stops, as that is a
    // packaging fault.
    SharedKeychain();
    // Another keychain, such as the in-memory one of the tests.
    explicit SharedKeychain(std::shared_ptr<platform::keychain::Keychain> keychain);

    void setString(const QString& value, const QString& key);
    void setData(const QByteArray& data, const QString& key);
    QString getString(const QString& key) const;
    QByteArray getData(const QString& key) const;
    void removeItem(const QString& key);
    // The item's persistent reference, or empty when there is no such item.
    QByteArray getPersistentRef(const QString& key) const;
    // Removes every item of the service.
    void reset();

private:
    std::shared_ptr<platform::keychain::Keychain> keychain_;
};
