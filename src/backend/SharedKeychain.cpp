/*
 * Wraps a keychain backend behind string and byte accessors keyed by name, defaulting to the
 * desktop Secret Service under a service name built from the application identifier and the
 * profile folder. Strings are stored and read back as UTF-8 bytes, and reads of missing items fall
 * back to empty values. Copies of a SharedKeychain share one backend through the shared pointer.
 */
#include "backend/SharedKeychain.h"

#include "platform/Profile.h"
#include "platform/keychain/SecretServiceKeychain.h"

#include <QGuiApplication>

namespace {

// The application's identifier, and the profile folder so that instances with their own profiles keep their
// own accounts side by side.
QString serviceIdentifier() {
    const QString identifier = QGuiApplication::desktopFileName();
    // qFatal ends the process, so a default keychain is only ever built with a non-empty
    // identifier.
    if (identifier.isEmpty())
        qFatal("Failed to get service identifier form main bundle");
    return identifier + QLatin1Char(' ') + platform::Profile::folder();
}

} // namespace

SharedKeychain::SharedKeychain()
    : keychain_(std::make_shared<platform::keychain::SecretServiceKeychain>(serviceIdentifier())) {}

SharedKeychain::SharedKeychain(std::shared_ptr<platform::keychain::Keychain> keychain)
    : keychain_(std::move(keychain)) {}

void SharedKeychain::setString(const QString& value, const QString& key) {
    keychain_->setItem(key, value.toUtf8());
}

void SharedKeychain::setData(const QByteArray& data, const QString& key) {
    keychain_->setItem(key, data);
}

QString SharedKeychain::getString(const QString& key) const {
    // The string is read through getData, so a missing item and an item holding empty text both
    // read as an empty string.
    return QString::fromUtf8(getData(key));
}

QByteArray SharedKeychain::getData(const QString& key) const {
    // The item is looked up once and its value read only when one was found, so a missing key
    // gives empty data rather than failing.
    const auto item = keychain_->item(key);
    return item ? item->value : QByteArray();
}

void SharedKeychain::removeItem(const QString& key) {
    keychain_->removeItem(key);
}

QByteArray SharedKeychain::getPersistentRef(const QString& key) const {
    // Same single look-up as getData, but it returns the item's reference field instead of its
    // value.
    const auto item = keychain_->item(key);
    return item ? item->persistentRef : QByteArray();
}

void SharedKeychain::reset() {
    keychain_->removeAll();
}
