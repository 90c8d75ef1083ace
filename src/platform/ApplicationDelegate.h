#pragma once

#include "platform/LaunchOptions.h"

#include <QByteArray>
#include <QString>
#include <QUrl>
#include <QVariant>
#include <functional>

namespace platform {

class Application;

// What the application tells its delegate, always on the main thread. Every call has a default that does
// nothing.
class ApplicationDelegate {
public:
    virtual ~ApplicationDelegate() = default;

    virtual bool didFinishLaunching(Application& application, const LaunchOptions& options);
    virtual void willResignActive(Application& application);
    virtual void didEnterBackground(Application& application);
    virtual void willEnterForeground(Application& application);
    virtual void didBecomeActive(Application& application);
    virtual void willTerminate(Application& application);

    // An incoming URL; true when the delegate took it.
    virtual bool openURL(Application& application, const QUrl& url, const QString& sourceApplication,
                         const QVariant& annotation);

    virtual void didRegisterUserNotificationSettings(Application& application, int types);
    virtual void didRegisterForRemoteNotifications(Application& application, const QByteArray& deviceToken);
    virtual void didFailToRegisterForRemoteNotifications(Application& application, const QString& error);
    virtual void didReceiveRemoteNotification(Application& application, const QVariantMap& userInfo);
    // A notification action the user chose; completionHandler must be called once the action is handled.
    virtual void handleActionWithIdentifier(Application& application, const QString& identifier,
                                            const QVariantMap& userInfo,
                                            std::function<void()> completionHandler);
};

} // namespace platform
