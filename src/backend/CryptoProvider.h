#pragma once

#include <QString>

// Digests and the account password derivation.
class CryptoProvider {
public:
    // The MD5 digest of the text's UTF-8 bytes as 32 lower-case hexadecimal digits.
    static QString generateMD5ForString(const QString& text);
    // The account password of an account name: the salt followed by the MD5 text of the name and the salt
    // (47 characters with the 15-letter salt of BackendSettings).
    static QString generatePasswordForID(const QString& accountName);
};
