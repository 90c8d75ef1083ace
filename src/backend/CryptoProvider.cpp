/*
 * Derives an account's password from its name by appending the configured salt, taking the MD5 hex
 * digest of that text and putting the same salt in front of the digest.
 */
#include "backend/CryptoProvider.h"

#include "backend/BackendSettings.h"

#include <QCryptographicHash>

QString CryptoProvider::generateMD5ForString(const QString& text) {
    return QString::fromLatin1(QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5).toHex());
}

QString CryptoProvider::generatePasswordForID(const QString& accountName) {
    const QString salt = BackendSettings::passwordSalt();
    return salt + generateMD5ForString(accountName + salt);
}
