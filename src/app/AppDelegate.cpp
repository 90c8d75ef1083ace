/*
 * Implements the delegate's callbacks from launch on. Launch resets the keychain when the user
 * default asks for it, installs the log sinks, asks for notification permission and records
 * whether a push started the app. The permission answer starts remote registration, and the token
 * that comes back is kept as hex text. Each push stores its payload, then alerts in the window or
 * goes to the desktop; a "View" or a click posts the show-invitations notification. Callbacks that
 * may run after the delegate is gone check a weak copy of lifetime_ first.
 */
#include "app/AppDelegate.h"

#include "app/CrashReporter.h"
#include "app/ScreenHelpers.h"
#include "backend/Utils.h"
#include "model/ChatRoom.h"
#include "model/ChatUser.h"
#include "platform/Application.h"
#include "platform/DesktopNotifications.h"
#include "platform/Log.h"
#include "platform/NotificationCenter.h"
#include "platform/UserDefaults.h"
#include "platform/keychain/SecretServiceKeychain.h"
#include "platform/ui/Alert.h"
#include "platform/ui/MainWindow.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TabBarAppearance.h"

#include <QJsonDocument>
#include <QNetworkInformation>

const QString AppDelegate::showInvitationsNotification = QStringLiteral("UIApplicationShowInvitations");
const QString AppDelegate::resetKeychainKey = QStringLiteral("VELTRANO_RESET_KEYCHAIN");
const QString AppDelegate::appGroupSuite = QStringLiteral("group.com.quellorin.veltrano");
const QString AppDelegate::tunnelErrorKey =
    QStringLiteral("com.quellorin.veltrano.vpnprovider.error.mcpe-error");

namespace {

// The text "%@" gives for a payload value: the text itself, "(null)" when missing, else its JSON.
QString describe(const QVariant& value) {
    // An invalid or null variant, such as a payload with no "alert" key, gives "(null)".
    if (!value.isValid() || value.isNull()) {
        return QStringLiteral("(null)");
    }
    // Maps and lists are kept away from toString so they come out as compact JSON, e.g. an alert
    // map {"body":"hi"} gives that text; a number such as 3 goes through toString and gives "3".
    if (value.canConvert<QString>() && value.typeId() != QMetaType::QVariantMap &&
        value.typeId() != QMetaType::QVariantList) {
        return value.toString();
    }
    return QString::fromUtf8(QJsonDocument::fromVariant(value).toJson(QJsonDocument::Compact));
}

} // namespace

// keychain_ is called only at launch, and only when a reset is asked for.
AppDelegate::AppDelegate(std::function<SharedKeychain()> keychain) : keychain_(std::move(keychain)) {}

AppDelegate::~AppDelegate() = default;

AppDelegate* getAppDelegate() {
    // The cast also gives null when some other kind of delegate is installed.
    return dynamic_cast<AppDelegate*>(platform::Application::shared().delegate());
}

QString AppDelegate::deviceTokenText(const QByteArray& deviceToken) {
    // For example, bytes 0x0A 0xFF give "0aff".
    return QString::fromLatin1(deviceToken.toHex());
}

bool AppDelegate::didFinishLaunching(platform::Application& application,
                                     const platform::LaunchOptions& options) {
    // The handler goes in before the reset below, so keychain trouble during the reset is already
    // caught.
    showKeychainTrouble();
    // The reset comes before anything can read the keychain, so the sign-in starts from an empty one.
    if (platform::UserDefaults::standard().value(resetKeychainKey).toBool()) {
        keychain_().reset();
    }
    CrashReporter::start();
    application.registerUserNotificationSettings(platform::Application::Badge | platform::Application::Sound |
                                                 platform::Application::Alert);
    // Stays empty until didRegisterForRemoteNotifications supplies this launch's token.
    deviceTokenForPush_ = QString();
    // Only whether the launch options carry a push is kept; the payload itself isn't read here.
    launchedFromPush_ = options.remoteNotification.has_value();
    // The channels are 8-bit values (62, 42, 30) scaled into the 0-1 range.
    platform::TabBarAppearance::setSelectedImageTintColor(
        QColor::fromRgbF(62 / 255.0, 42 / 255.0, 30 / 255.0, 1.0));
    // The screens ask the network-status monitor whether Wi-Fi is in use; without one, Utils judges by the
    // machine's own links.
    if (!QNetworkInformation::loadBackendByFeatures(QNetworkInformation::Feature::Reachability |
                                                    QNetworkInformation::Feature::TransportMedium)) {
        // A missing backend is only logged; the launch still succeeds.
        VLOG(QStringLiteral("No network-status monitor is available; Wi-Fi is the setting %1 when it is set, "
                            "else any working wired or wireless link with an address")
                 .arg(QLatin1String(Utils::kWifiOverrideKey)));
    }
    return true;
}

void AppDelegate::showKeychainTrouble() {
    // Once per run: every later keychain call would say the same.
    std::weak_ptr<int> alive = lifetime_;
    // The handler is installed on the keychain class rather than on an instance, so it can outlive
    // this delegate; the expiry check runs first, so this is never touched once lifetime_ is gone.
    platform::keychain::SecretServiceKeychain::setUnavailableHandler([this, alive](const QString& whatToDo) {
        platform::Screen* root = !alive.expired() && window_ ? window_->rootScreen() : nullptr;
        // Without a window root the flag stays false, so the first trouble met once a window
        // exists still shows.
        if (!root || keychainTroubleShown_)
            return;
        keychainTroubleShown_ = true;
        showAlert(root, QStringLiteral("Keychain"), whatToDo, QStringLiteral("OK"));
    });
}

void AppDelegate::didBecomeActive(platform::Application&) {
    // The error is read from the app-group defaults, not the standard ones, on each activation.
    platform::UserDefaults group(appGroupSuite);
    const QString error = group.string(tunnelErrorKey);
    // Only a null string ends here; an empty stored string still goes on to an alert.
    if (error.isNull()) {
        return;
    }
    platform::Screen* root = window_ ? window_->rootScreen() : nullptr;
    // The lobby shows the tunnel's error itself.
    if (!root || root->inherits("ChatVC")) {
        // Both early returns leave the key in place, so the error is tried again on the next
        // activation.
        return;
    }
    showAlert(root, QStringLiteral("Error"), error, QStringLiteral("OK"));
    // Removed only after the alert is shown, so each stored error is shown once.
    group.remove(tunnelErrorKey);
}

bool AppDelegate::openURL(platform::Application&, const QUrl& url, const QString& sourceApplication,
                          const QVariant& annotation) {
    // The first handler gets the first chance; a false answer, or no handler at all, passes the
    // URL on.
    if (googlePlusUrlHandler_ && googlePlusUrlHandler_(url, sourceApplication, annotation)) {
        return true;
    }
    // False when neither handler is installed or neither takes the URL.
    return facebookUrlHandler_ && facebookUrlHandler_(url, sourceApplication, QVariant());
}

void AppDelegate::didRegisterUserNotificationSettings(platform::Application& application, int) {
    // Remote registration waits until the settings are answered, whatever types were granted.
    application.registerForRemoteNotifications();
}

void AppDelegate::didRegisterForRemoteNotifications(platform::Application&, const QByteArray& deviceToken) {
    deviceTokenForPush_ = deviceTokenText(deviceToken);
    // Only the start of the token goes to the log; the whole of it addresses this device.
    VLOG(QStringLiteral("Did Register for Remote Notifications with Device Token (%1...)")
             .arg(deviceTokenForPush_.left(8)));
}

void AppDelegate::didFailToRegisterForRemoteNotifications(platform::Application&, const QString& error) {
    VLOG(QStringLiteral("Did Fail to Register for Remote Notifications"));
    VLOG(QStringLiteral("%1, %2").arg(error, error));
}

void AppDelegate::didReceiveRemoteNotification(platform::Application& application,
                                               const QVariantMap& userInfo) {
    // Each push replaces the stored payload, and the alert's "View" reads it when clicked.
    invitationUserInfo_ = userInfo;
    // The text is userInfo["aps"]["alert"]: {"aps":{"alert":"Join me"}} gives "Join me", and a
    // missing level gives "(null)".
    const QString message =
        describe(userInfo.value(QStringLiteral("aps")).toMap().value(QStringLiteral("alert")));
    // Only the Active state alerts in the window; every other state goes to the desktop.
    if (application.state() == platform::Application::State::Active) {
        showInvitationAlert(message);
        return;
    }
    // The window is not in front: the desktop shows the invitation, and the user opens it by clicking it.
    std::weak_ptr<int> alive = lifetime_;
    // The callbacks capture userInfo and message by value, so each desktop notification keeps its
    // own payload.
    platform::DesktopNotifications::shared().show(
        QStringLiteral("Invitation"), message,
        [this, alive, userInfo] {
            if (!alive.expired())
                postShowInvitations(userInfo);
        },
        [this, alive, message](const QString& reason) {
            // The desktop may answer after the delegate is gone, so both callbacks check alive
            // before touching this.
            if (alive.expired())
                return;
            VLOG(
                QStringLiteral("Cannot show the invitation on the desktop (%1); start a notification service "
                               "(such as dunst or the desktop's own) to see invitations while Veltrano is "
                               "in the background")
                    .arg(reason));
            // When the desktop can't show it, the window alert is the fallback even though the app
            // isn't active.
            showInvitationAlert(message);
        });
}

void AppDelegate::showInvitationAlert(const QString& message) {
    // Without a window the invitation isn't shown, though its payload stays in
    // invitationUserInfo_.
    if (!window_) {
        return;
    }
    // Cancel is index 0 and View index 1, the index alertViewClickedButtonAtIndex looks for.
    platform::Alert* alert = platform::Alert::withButtons(
        QStringLiteral("Invitation"), message, QStringLiteral("Cancel"), {QStringLiteral("View")},
        invitationAlertTag,
        [this](platform::Alert& shown, int index) { alertViewClickedButtonAtIndex(shown, index); });
    alert->present(window_, true);
}

void AppDelegate::alertViewClickedButtonAtIndex(const platform::Alert& alert, int buttonIndex) {
    // The tag keeps answers to other alerts out; index 0, Cancel, does nothing.
    if (alert.tag() == invitationAlertTag && buttonIndex == 1) {
        postShowInvitations(invitationUserInfo_);
    }
}

void AppDelegate::handleActionWithIdentifier(platform::Application&, const QString&, const QVariantMap&,
                                             std::function<void()> completionHandler) {
    // Neither action ("declineAction", "answerAction") does anything yet; the platform still learns that we
    // are done with it.
    if (completionHandler) {
        completionHandler();
    }
}

void AppDelegate::postShowInvitations(const QVariantMap& userInfo) {
    // The delegate is the sender and the push payload rides along as user info.
    platform::NotificationCenter::defaultCenter().post(showInvitationsNotification, this, userInfo);
}
