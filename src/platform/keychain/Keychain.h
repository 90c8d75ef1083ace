#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

namespace platform::keychain {

// One item of a keychain: its value and the reference by which the store can find it again.
struct KeychainItem {
    QByteArray value;
    QByteArray persistentRef;
};

// The items of one service in a secure store, addressed by text keys. Implementations are safe to use from
// any thread. A store that cannot be reached logs what to start and answers as if the item were missing; it
// never falls back to keeping secrets in the clear.
class Keychain {
public:
    virtual ~Keychain() = default;

    // Stores the value under the key, replacing an earlier item. False when the store could not take it.
    virtual bool setItem(const QString& key, const QByteArray& value) = 0;
    // The item under the key, or nothing when there is none or the store cannot be read.
    virtual std::optional<KeychainItem> item(const QString& key) = 0;
    virtual bool removeItem(const QString& key) = 0;
    // Removes every item of the service.
    virtual bool removeAll() = 0;
};

} // namespace platform::keychain
