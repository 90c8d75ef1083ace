/*
 * Counts each registration and answers it through the event loop, after registerDevice returns:
 * with an empty token and the set error when an error is set, otherwise with the set token.
 */
#include "platform/push/ScriptedPushService.h"

#include <QCoreApplication>

namespace platform {

void ScriptedPushService::registerDevice(Completion completion) {
    ++registrations_;
    const QByteArray token = error_.isEmpty() ? token_ : QByteArray();
    const QString error = error_;
    QMetaObject::invokeMethod(
        QCoreApplication::instance(), [completion, token, error] { completion(token, error); },
        Qt::QueuedConnection);
}

} // namespace platform
