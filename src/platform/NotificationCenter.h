#pragma once

#include <QList>
#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QVariantMap>
#include <functional>

namespace platform {

// A notification as observers receive it: its name, the object that posted it, and its user info.
struct Notification {
    QString name;
    const void* object = nullptr;
    QVariantMap userInfo;
};

// Delivers named notifications to the observers registered for them, on the posting thread, in registration
// order. An observer's registrations end when it is destroyed or removes them.
class NotificationCenter {
public:
    using Handler = std::function<void(const Notification& notification)>;

    // The process-wide centre.
    static NotificationCenter& defaultCenter();

    void addObserver(QObject* observer, const QString& name, Handler handler);
    // Removes the observer's registrations for that name, or all of them when the name is empty.
    void removeObserver(QObject* observer, const QString& name = QString());
    void post(const QString& name, const void* object = nullptr, const QVariantMap& userInfo = {});

private:
    struct Registration {
        quint64 id;
        QPointer<QObject> observer;
        QString name;
        Handler handler;
    };

    bool isRegistered(quint64 id);

    QMutex mutex_;
    quint64 nextId_ = 1;
    QList<Registration> registrations_;
};

} // namespace platform
