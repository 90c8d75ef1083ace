/*
 * Keeps a mutex-guarded list of registrations, each with an id, an observer held by QPointer, a
 * name and a handler. post copies the matching registrations under the lock and calls their
 * handlers only after the lock is released, so a handler may add or remove observers, or post
 * again, without deadlock. Before each call it checks that the observer is still alive and its id
 * is still listed. Registrations whose observer has been destroyed are pruned by removeObserver
 * and post.
 */
#include "platform/NotificationCenter.h"

#include <algorithm>

namespace platform {

NotificationCenter& NotificationCenter::defaultCenter() {
    static NotificationCenter center;
    return center;
}

void NotificationCenter::addObserver(QObject* observer, const QString& name, Handler handler) {
    QMutexLocker lock(&mutex_);
    // Ids only grow, so a registration removed and added again during a post gets a new id, and
    // that post's earlier copy no longer counts as registered.
    registrations_.append({nextId_++, observer, name, std::move(handler)});
}

void NotificationCenter::removeObserver(QObject* observer, const QString& name) {
    QMutexLocker lock(&mutex_);
    registrations_.removeIf([&](const Registration& registration) {
        return registration.observer.isNull() ||
               (registration.observer == observer && (name.isEmpty() || registration.name == name));
    });
}

void NotificationCenter::post(const QString& name, const void* object, const QVariantMap& userInfo) {
    QList<Registration> matching;
    {
        QMutexLocker lock(&mutex_);
        registrations_.removeIf(
            [](const Registration& registration) { return registration.observer.isNull(); });
        for (const Registration& registration : registrations_) {
            if (registration.name == name) {
                matching.append(registration);
            }
        }
    }
    const Notification notification{name, object, userInfo};
    for (const Registration& registration : matching) {
        // An observer removed or destroyed by an earlier handler of this post hears nothing more.
        if (registration.observer && isRegistered(registration.id)) {
            registration.handler(notification);
        }
    }
}

bool NotificationCenter::isRegistered(quint64 id) {
    QMutexLocker lock(&mutex_);
    return std::any_of(registrations_.cbegin(), registrations_.cend(),
                       [id](const Registration& registration) { return registration.id == id; });
}

} // namespace platform
