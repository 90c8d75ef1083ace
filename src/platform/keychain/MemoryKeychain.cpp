#include "platform/keychain/MemoryKeychain.h"

#include <QMutexLocker>

namespace platform::keychain {

bool MemoryKeychain::setItem(const QString& key, const QByteArray& value) {
    QMutexLocker lock(&mutex_);
    // Replacing an item makes a new one, as a secure store does, so it gets a new reference.
    items_[key] = KeychainItem{value, "memory:" + QByteArray::number(nextReference_++)};
    return true;
}

std::optional<KeychainItem> MemoryKeychain::item(const QString& key) {
    QMutexLocker lock(&mutex_);
    const auto found = items_.find(key);
    if (found == items_.end())
        return std::nullopt;
    return found->second;
}

bool MemoryKeychain::removeItem(const QString& key) {
    QMutexLocker lock(&mutex_);
    items_.erase(key);
    return true;
}

bool MemoryKeychain::removeAll() {
    QMutexLocker lock(&mutex_);
    items_.clear();
    return true;
}

} // namespace platform::keychain
