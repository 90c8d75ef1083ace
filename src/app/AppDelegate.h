#pragma once

#include "backend/SharedKeychain.h"
#include "platform/ApplicationDelegate.h"
#include "platform/ui/MainWindow.h"

#include <QPointer>
#include <QString>
#include <QVariantMap>
#include <functional>
#include <memory>

class ChatRoom;
class ChatUser;

namespace platform {
class Alert;
}

// The application's delegate: runs the launch, turns the push device token into text for the backend, shows
// invitation notifications (an alert in the window while it is active, else a desktop notification whose
// click opens the invitations), hands incoming URLs to the social sign-in clients and shows the error
// the VPN tunnel left behind. It also holds the session state every screen reads: the signed-in user and the
// current room. Everything here runs on the main thread.
class AppDelegate : public platform::ApplicationDelegate {
public:
    // The notification that opens the invitations screen; its user info is the push payload.
    static const QString showInvitationsNotification; // "UIApplicationShowInvitations"
    static const QString resetKeychainKey;            // "VELTRANO_RESET_KEYCHAIN"
    static const QString appGroupSuite;               // "group.com.quellorin.veltrano"
    static const QString tunnelErrorKey;              // "com.quellorin.veltrano.vpnprovider.error.mcpe-error"
    static constexpr int invitationAlertTag = 1;

    // A URL hand-off of a sign-in client: true when it took the URL.
    using UrlHandler =
        std::function<bool(const QUrl& url, const QString& sourceApplication, const QVariant& annotation)>;

    // keychain makes the store the launch resets; tests give an in-memory one.
    explicit AppDelegate(std::function<SharedKeychain()> keychain = [] { return SharedKeychain(); });
    ~AppDelegate() override;

    platform::MainWindow* window() const { return window_; }
    void setWindow(platform::MainWindow* window) { window_ = window; }
    QString deviceTokenForPush() const { return deviceTokenForPush_; }
    std::shared_ptr<ChatUser> userLoggedIn() const { return userLoggedIn_; }
    void setUserLoggedIn(std::shared_ptr<ChatUser> user) { userLoggedIn_ = std::move(user); }
    std::shared_ptr<ChatRoom> currentChatRoom() const { return currentChatRoom_; }
    void setCurrentChatRoom(std::shared_ptr<ChatRoom> room) { currentChatRoom_ = std::move(room); }
    bool launchedFromPush() const { return launchedFromPush_; }

    // The Google+ and Facebook clients install their URL hand-offs here; Google+ is asked first.
    void setGooglePlusUrlHandler(UrlHandler handler) { googlePlusUrlHandler_ = std::move(handler); }
    void setFacebookUrlHandler(UrlHandler handler) { facebookUrlHandler_ = std::move(handler); }

    // The device token as text: two lower-case hexadecimal digits per byte, nothing between.
    static QString deviceTokenText(const QByteArray& deviceToken);

    bool didFinishLaunching(platform::Application& application,
                            const platform::LaunchOptions& options) override;
    void didBecomeActive(platform::Application& application) override;
    bool openURL(platform::Application& application, const QUrl& url, const QString& sourceApplication,
                 const QVariant& annotation) override;
    void didRegisterUserNotificationSettings(platform::Application& application, int types) override;
    void didRegisterForRemoteNotifications(platform::Application& application,
                                           const QByteArray& deviceToken) override;
    void didFailToRegisterForRemoteNotifications(platform::Application& application,
                                                 const QString& error) override;
    void didReceiveRemoteNotification(platform::Application& application,
                                      const QVariantMap& userInfo) override;
    void handleActionWithIdentifier(platform::Application& application, const QString& identifier,
                                    const QVariantMap& userInfo,
                                    std::function<void()> completionHandler) override;

    // The answer to an alert of the delegate: "View" (index 1) of the invitation alert opens the invitations.
    void alertViewClickedButtonAtIndex(const platform::Alert& alert, int buttonIndex);

private:
    void postShowInvitations(const QVariantMap& userInfo);
    // The "Invitation" alert, whose "View" opens the invitations with the latest payload.
    void showInvitationAlert(const QString& message);
    // From launch on, trouble with the desktop keychain (none running, or no answer in time) is an alert
    // that says what to do.
    void showKeychainTrouble();

    std::function<SharedKeychain()> keychain_;
    QPointer<platform::MainWindow> window_;
    QString deviceTokenForPush_;
    std::shared_ptr<ChatUser> userLoggedIn_;
    std::shared_ptr<ChatRoom> currentChatRoom_;
    bool launchedFromPush_ = false;
    QVariantMap invitationUserInfo_;
    UrlHandler googlePlusUrlHandler_;
    UrlHandler facebookUrlHandler_;
    // Expires with the delegate, for answers that come later (a click on a desktop notification).
    std::shared_ptr<int> lifetime_ = std::make_shared<int>(0);
    bool keychainTroubleShown_ = false;
};

// The shared application's delegate, or null before main has installed it.
AppDelegate* getAppDelegate();
