/*
 * Gives every ApplicationDelegate hook a default, so a delegate overrides only the events it
 * needs. By default, launching succeeds, URLs are declined, notification hooks do nothing, and an
 * action's completion runs at once.
 */
#include "platform/ApplicationDelegate.h"

namespace platform {

bool ApplicationDelegate::didFinishLaunching(Application&, const LaunchOptions&) {
    return true;
}

void ApplicationDelegate::willResignActive(Application&) {}

void ApplicationDelegate::didEnterBackground(Application&) {}

void ApplicationDelegate::willEnterForeground(Application&) {}

void ApplicationDelegate::didBecomeActive(Application&) {}

void ApplicationDelegate::willTerminate(Application&) {}

bool ApplicationDelegate::openURL(Application&, const QUrl&, const QString&, const QVariant&) {
    // Returning false makes Application::openURL report the URL as unhandled.
    return false;
}

void ApplicationDelegate::didRegisterUserNotificationSettings(Application&, int) {}

void ApplicationDelegate::didRegisterForRemoteNotifications(Application&, const QByteArray&) {}

void ApplicationDelegate::didFailToRegisterForRemoteNotifications(Application&, const QString&) {}

void ApplicationDelegate::didReceiveRemoteNotification(Application&, const QVariantMap&) {}

void ApplicationDelegate::handleActionWithIdentifier(Application&, const QString&, const QVariantMap&,
                                                     std::function<void()> completionHandler) {
    // The completion runs even when the action is ignored, so the caller is not left waiting; a
    // null one is skipped.
    if (completionHandler) {
        completionHandler();
    }
}

} // namespace platform
