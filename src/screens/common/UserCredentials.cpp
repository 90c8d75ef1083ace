#include "screens/common/UserCredentials.h"

#include "backend/AuthenticationManager.h"

#include <QCoreApplication>
#include <QPointer>
#include <QThreadPool>

void readUserCredentials(QObject* context, std::function<void(const QVariantMap& credentials)> done) {
    const QPointer<QObject> receiver(context);
    // The session is made here, on the main thread, if this is its first use.
    const AuthenticationManager& session = AuthenticationManager::sharedInstance();
    QThreadPool::globalInstance()->start([&session, receiver, done = std::move(done)] {
        const QVariantMap credentials = session.getUserCredentials();
        // The application object outlives every screen; the answer is dropped once the screen is gone.
        QMetaObject::invokeMethod(QCoreApplication::instance(), [receiver, done, credentials] {
            if (receiver) {
                done(credentials);
            }
        });
    });
}
