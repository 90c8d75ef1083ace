#pragma once

#include <QHash>
#include <QObject>
#include <QString>
#include <functional>

namespace platform {

// Notifications shown by the desktop (the freedesktop notification service on the session bus), for what
// must reach the user while the window is not in front. A click on a notification is its one action. Calls
// never wait for the service: its answers arrive on the main thread's event loop.
class DesktopNotifications : public QObject {
    Q_OBJECT

public:
    static DesktopNotifications& shared();

    // Shows the notification. `opened` runs if the user clicks it; `unavailable` runs with the reason when no
    // notification service takes it.
    void show(const QString& summary, const QString& body, std::function<void()> opened,
              std::function<void(const QString& reason)> unavailable);

private slots:
    void actionInvoked(uint id, const QString& actionKey);
    void notificationClosed(uint id, uint reason);

private:
    DesktopNotifications() = default;
    void listen();

    bool listening_ = false;
    QHash<uint, std::function<void()>> opened_;
};

} // namespace platform
