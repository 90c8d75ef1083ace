/*
 * Keeps this profile's device token in a file: the first registration makes 32 random bytes from
 * the system generator and writes them, and later ones read them back. A file that exists but
 * cannot be opened fails the registration with an error text. A file whose content is not exactly
 * the token size is overwritten with a fresh token. registerDevice does the file work at once on
 * the caller's thread, but posts the completion to the application object, so the completion runs
 * from the event loop after registerDevice has returned.
 */
#include "platform/push/LocalPushService.h"

#include <QCoreApplication>
#include <QFile>
#include <QRandomGenerator>
#include <QSaveFile>

namespace platform {

LocalPushService::LocalPushService(QString tokenFile) : tokenFile_(std::move(tokenFile)) {}

QByteArray LocalPushService::loadOrCreateToken(QString* error) const {
    QFile stored(tokenFile_);
    if (stored.exists()) {
        if (!stored.open(QIODevice::ReadOnly)) {
            *error =
                QStringLiteral("Cannot read the push token %1: %2").arg(tokenFile_, stored.errorString());
            return {};
        }
        // Reading one byte past the token size tells a longer file from a good one: a 33-byte file
        // reads as 33 and is replaced.
        const QByteArray token = stored.read(kTokenSize + 1);
        if (token.size() == kTokenSize) {
            return token;
        }
        // A damaged token file is replaced; the backend learns the new token at the next sign-in.
    }
    QByteArray token(kTokenSize, Qt::Uninitialized);
    QRandomGenerator::system()->fillRange(reinterpret_cast<quint32*>(token.data()), kTokenSize / 4);
    QSaveFile file(tokenFile_);
    if (!file.open(QIODevice::WriteOnly) || file.write(token) != token.size() || !file.commit()) {
        *error = QStringLiteral("Cannot keep the push token in %1: %2").arg(tokenFile_, file.errorString());
        return {};
    }
    QFile::setPermissions(tokenFile_, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return token;
}

void LocalPushService::registerDevice(Completion completion) {
    QString error;
    const QByteArray token = loadOrCreateToken(&error);
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [completion, token, error] { completion(token, error); },
        Qt::QueuedConnection);
}

} // namespace platform
