/*
 * Shows desktop notifications through the freedesktop notification service on D-Bus and sends
 * clicks back to callbacks. show picks the current session bus, subscribes once to the service's
 * ActionInvoked and NotificationClosed signals, and sends Notify without waiting. When the reply
 * brings the id that the service gave the notification, the opened callback is stored in opened_
 * under that id. A click on the body takes that callback out and runs it, and a close drops it. A
 * missing bus or a failed Notify reply goes to unavailable instead.
 */
#include "platform/DesktopNotifications.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDBusPendingReply>

namespace platform {

namespace {

const QString service = QStringLiteral("org.freedesktop.Notifications");
const QString path = QStringLiteral("/org/freedesktop/Notifications");
const QString interface = QStringLiteral("org.freedesktop.Notifications");
// The action of a click on the notification's body.
const QString defaultAction = QStringLiteral("default");

// The session bus the environment names now. Qt's own session connection keeps its first answer for the
// whole process, even when that was "none".
QDBusConnection sessionBus() {
    const QString address = qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS");
    // With no address set, the shared Qt connection is used; otherwise connectToBus opens, or
    // reuses under the same name, a connection to that address.
    if (address.isEmpty())
        return QDBusConnection::sessionBus();
    return QDBusConnection::connectToBus(address, QStringLiteral("veltrano-desktop-notifications"));
}

} // namespace

DesktopNotifications& DesktopNotifications::shared() {
    static DesktopNotifications notifications;
    return notifications;
}

void DesktopNotifications::listen() {
    if (listening_)
        return;
    QDBusConnection bus = sessionBus();
    // listening_ stays false when either subscription fails, so the next show tries again.
    listening_ = bus.connect(service, path, interface, QStringLiteral("ActionInvoked"), this,
                             SLOT(actionInvoked(uint, QString))) &&
                 bus.connect(service, path, interface, QStringLiteral("NotificationClosed"), this,
                             SLOT(notificationClosed(uint, uint)));
}

void DesktopNotifications::show(const QString& summary, const QString& body, std::function<void()> opened,
                                std::function<void(const QString& reason)> unavailable) {
    QDBusConnection bus = sessionBus();
    // Without a bus, only unavailable hears of it, and nothing is sent.
    if (!bus.isConnected()) {
        if (unavailable)
            unavailable(QStringLiteral("no desktop session bus (%1)").arg(bus.lastError().message()));
        return;
    }
    listen();
    QDBusMessage notify = QDBusMessage::createMethodCall(service, path, interface, QStringLiteral("Notify"));
    // Notify's arguments, in order: application name, replaced id 0 (a new notification), no icon,
    // summary, body, actions as key/label pairs ("default" labelled "View"), no hints, and timeout
    // -1 (the server's default).
    notify << QCoreApplication::applicationName() << uint(0) << QString() << summary << body
           << QStringList{defaultAction, QStringLiteral("View")} << QVariantMap() << int(-1);
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(notify), this);
    connect(watcher, &QDBusPendingCallWatcher::finished, this,
            [this, opened = std::move(opened),
             unavailable = std::move(unavailable)](QDBusPendingCallWatcher* finished) {
                // The watcher is a child of this object and is freed after its one answer.
                finished->deleteLater();
                const QDBusPendingReply<uint> reply = *finished;
                if (reply.isError()) {
                    if (unavailable)
                        unavailable(reply.error().message());
                    return;
                }
                // reply.value() is the id that later ActionInvoked and NotificationClosed signals
                // carry.
                opened_.insert(reply.value(), opened);
            });
}

void DesktopNotifications::actionInvoked(uint id, const QString& actionKey) {
    // Any other action key leaves the callback stored.
    if (actionKey != defaultAction)
        return;
    // take removes the entry, so a second click signal for the same id runs nothing.
    const std::function<void()> opened = opened_.take(id);
    if (opened)
        opened();
}

void DesktopNotifications::notificationClosed(uint id, uint) {
    // The close reason is ignored; every close forgets the callback.
    opened_.remove(id);
}

} // namespace platform
