/*
 * Tests the application delegate through the shared Application object and the fixture's delegate,
 * window and keychain store, covering push tokens, the keychain, invitations, the stored tunnel
 * error, URL handling and notification actions. InvitationsHeard records what the delegate posts
 * as the show-invitations notification, so a test can check which payload and which sender the
 * user's choice produced. FakeNotificationService takes the desktop notification service's name on
 * the session bus, records what it is asked to show, and emits the signals a user's click or
 * dismissal would cause. Tests that change shared state, such as user defaults, the environment or
 * the application's delegate, restore it before they end.
 */
#include "AppFixture.h"
#include "platform/NotificationCenter.h"
#include "platform/Profile.h"
#include "platform/UserDefaults.h"
#include "platform/keychain/SecretServiceKeychain.h"
#include "platform/push/ScriptedPushService.h"
#include "platform/ui/Alert.h"
#include "support/SecretServiceSession.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QFile>
#include <QRegularExpression>
#include <QTest>

using platform::Alert;
using platform::Application;

namespace {

// Everything posted as "UIApplicationShowInvitations" while it lives.
struct InvitationsHeard {
    // Serves only as the identity the observer is registered under.
    QObject observer;
    QList<QVariantMap> payloads;
    QList<const void*> senders;
    // Each post appends its user info and its object together, so payloads[i] and senders[i] come
    // from the same post.
    InvitationsHeard() {
        platform::NotificationCenter::defaultCenter().addObserver(
            &observer, AppDelegate::showInvitationsNotification,
            [this](const platform::Notification& notification) {
                payloads.append(notification.userInfo);
                senders.append(notification.object);
            });
    }
};

QVariantMap invitation(const QString& text) {
    // The room repeats the alert text, so a test can tell which payload was opened from the room
    // alone.
    return {{"aps", QVariantMap{{"alert", text}}}, {"room", text}};
}

using AppDelegateTest = AppFixture;

TEST_F(AppDelegateTest, TheDeviceTokenBecomesLowerCaseHexText) {
    QByteArray token;
    // Thirty-two varied bytes. At two hex digits per byte, the text must be 64 characters long.
    for (int i = 0; i < 32; ++i) {
        token.append(char(i * 37 + 0xa5));
    }
    const QString text = AppDelegate::deviceTokenText(token);
    EXPECT_EQ(text.size(), 64);
    EXPECT_TRUE(QRegularExpression("^[0-9a-f]{64}$").match(text).hasMatch()) << text.toStdString();
    // A leading zero byte must keep both of its digits, so every byte is padded to two.
    EXPECT_EQ(AppDelegate::deviceTokenText(QByteArray::fromHex("00ff10ab")), "00ff10ab");
}

TEST_F(AppDelegateTest, LaunchRegistersForPushAndKeepsTheTokenAsText) {
    auto push = std::make_shared<platform::ScriptedPushService>();
    push->setToken(QByteArray::fromHex("0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef"));
    Application::shared().setPushService(push);
    Application::shared().launch({});
    // The platform reports the token later, so right after launch the text is empty and the test
    // polls until it arrives.
    EXPECT_EQ(delegate->deviceTokenForPush(), "") << "empty until the platform reports a token";
    EXPECT_FALSE(delegate->launchedFromPush());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !delegate->deviceTokenForPush().isEmpty(); }));
    EXPECT_EQ(delegate->deviceTokenForPush(),
              "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef");
    EXPECT_EQ(push->registrations(), 1);

    // A failed registration leaves the token empty and says so in the log.
    AppDelegate fresh([store = keychainStore] { return SharedKeychain(store); });
    // A second delegate with the same keychain store replaces the fixture's, so the failed
    // registration does not touch the first delegate's token.
    Application::shared().setDelegate(&fresh);
    push->setError("no network");
    Application::shared().launch({});
    QByteArray logged;
    // The failure is reported later, so the whole log file is read again until its line appears.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        QFile log(platform::Profile::filePath("veltrano.log"));
        logged = log.open(QIODevice::ReadOnly) ? log.readAll() : QByteArray();
        return logged.contains("$ Did Fail to Register for Remote Notifications\n");
    }));
    EXPECT_EQ(fresh.deviceTokenForPush(), "");
    EXPECT_TRUE(logged.contains("line"));
    EXPECT_TRUE(logged.contains("$ no network, no network\n"));
    EXPECT_FALSE(logged.contains("0123456789abcdef0123")) << "the whole token never reaches the log";
    // The fixture's delegate is put back so that later tests talk to it.
    Application::shared().setDelegate(delegate.get());
}

TEST_F(AppDelegateTest, TheResetFlagEmptiesTheKeychainOnEveryLaunchWhileSet) {
    SharedKeychain keychain(keychainStore);
    auto& defaults = platform::UserDefaults::standard();
    // false runs first, and both items must survive it. true must then empty both items and leave
    // the flag set for the next launch.
    for (bool flag : {false, true}) {
        keychain.setString("G:1000", "USER_ID");
        keychain.setString("secret-password", "PASSWORD");
        defaults.setValue(AppDelegate::resetKeychainKey, flag);
        delegate->didFinishLaunching(Application::shared(), {});
        EXPECT_EQ(keychain.getString("USER_ID").isEmpty(), flag);
        EXPECT_EQ(keychain.getString("PASSWORD").isEmpty(), flag);
        EXPECT_EQ(defaults.value(AppDelegate::resetKeychainKey).toBool(), flag)
            << "the flag is never cleared";
    }
    // Removed so that later tests launch without a reset.
    defaults.remove(AppDelegate::resetKeychainKey);
}

TEST_F(AppDelegateTest, AKeychainThatCannotBeReachedIsAnAlertThatSaysWhatToStartOnce) {
    const QByteArray bus = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    // A bus address with no bus behind it makes every Secret Service call fail.
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/veltrano-test-bus");
    Application::shared().launch({});
    platform::keychain::SecretServiceKeychain keychain(QStringLiteral("app.veltrano.unreachable"));
    EXPECT_FALSE(keychain.setItem(QStringLiteral("USER_ID"), "G_1"));
    EXPECT_FALSE(keychain.item(QStringLiteral("USER_ID")));
    // Restored right after the failing calls, so later tests reach the real bus again.
    qputenv("DBUS_SESSION_BUS_ADDRESS", bus);

    ASSERT_TRUE(QTest::qWaitFor([&] { return !Alert::presentedIn(window.get()).isEmpty(); }));
    // A zero wait lets queued events run, so a second alert, had one been queued, would be
    // counted.
    QTest::qWait(0);
    const QList<Alert*> alerts = Alert::presentedIn(window.get());
    ASSERT_EQ(alerts.size(), 1) << "one alert for both calls";
    EXPECT_EQ(alerts[0]->title(), "Keychain");
    EXPECT_TRUE(alerts[0]->message().contains("Start a Secret Service"))
        << alerts[0]->message().toStdString();
}

TEST_F(AppDelegateTest, ALaunchFromANotificationIsRemembered) {
    // The first launch option carries the notification payload.
    Application::shared().launch({invitation("Join me"), std::nullopt});
    EXPECT_TRUE(delegate->launchedFromPush());
}

TEST_F(AppDelegateTest, WhileActiveANotificationAsksFirstAndViewUsesTheLatestPayload) {
    InvitationsHeard heard;
    Application::shared().setState(Application::State::Active);
    // Two invitations while active become two alerts and post nothing yet.
    Application::shared().deliverRemoteNotification(invitation("Steve invites you"));
    Application::shared().deliverRemoteNotification(invitation("Alex invites you"));
    EXPECT_TRUE(heard.payloads.isEmpty());

    QList<Alert*> alerts = Alert::presentedIn(window.get());
    ASSERT_EQ(alerts.size(), 2);
    EXPECT_EQ(alerts[0]->title(), "Invitation");
    EXPECT_EQ(alerts[0]->message(), "Steve invites you");
    EXPECT_EQ(alerts[0]->buttonTitles(), (QStringList{"Cancel", "View"}));
    EXPECT_EQ(alerts[0]->tag(), 1);

    // Cancelling the later alert posts nothing. View on the earlier alert then posts the latest
    // payload, not the one that alert showed.
    alerts[1]->tapButton("Cancel");
    EXPECT_TRUE(heard.payloads.isEmpty()) << "Cancel does nothing";
    alerts[0]->tapButton("View");
    ASSERT_EQ(heard.payloads.size(), 1);
    EXPECT_EQ(heard.payloads[0]["room"].toString(), "Alex invites you") << "the later payload";
    EXPECT_EQ(heard.senders[0], delegate.get());
}

// The desktop's notification service, the test's own on a private session bus: it keeps what it is asked to
// show, and the test clicks or dismisses a notification as a user would.
class FakeNotificationService : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")

public:
    // One recorded Notify call; its id is its position in shown, counted from 1.
    struct Shown {
        uint id;
        QString summary;
        QString body;
        QStringList actions;
    };

    // The service has its own named connection to the session bus, so the service name belongs to
    // it and the destructor can drop the connection by that name.
    FakeNotificationService()
        : bus_(QDBusConnection::connectToBus(qEnvironmentVariable("DBUS_SESSION_BUS_ADDRESS"),
                                             "fake-notification-service")) {
        // registered is true only when both the object path and the service name were taken.
        registered = bus_.registerObject(path, this, QDBusConnection::ExportAllSlots) &&
                     bus_.registerService("org.freedesktop.Notifications");
    }
    ~FakeNotificationService() override {
        bus_.unregisterService("org.freedesktop.Notifications");
        QDBusConnection::disconnectFromBus("fake-notification-service");
    }

    // A click is the default action followed by a close, while a dismissal is the close alone, so
    // only a click should open anything.
    void click(uint id) {
        emitSignal("ActionInvoked", {id, QStringLiteral("default")});
        emitSignal("NotificationClosed", {id, 2u});
    }
    void dismiss(uint id) { emitSignal("NotificationClosed", {id, 2u}); }

    bool registered = false;
    QList<Shown> shown;

public slots:
    // ExportAllSlots makes this slot the bus method, and the parameters the test does not check
    // are left unnamed. Ids grow by one per call, so shown[n].id is n + 1.
    uint Notify(const QString&, uint, const QString&, const QString& summary, const QString& body,
                const QStringList& actions, const QVariantMap&, int) {
        shown.append({uint(shown.size() + 1), summary, body, actions});
        return shown.last().id;
    }

private:
    static constexpr const char* path = "/org/freedesktop/Notifications";

    void emitSignal(const char* name, const QVariantList& arguments) {
        // Signals go out on the service's own connection and from its object path, so the
        // application sees them as coming from the notification service.
        QDBusMessage signal = QDBusMessage::createSignal(path, "org.freedesktop.Notifications", name);
        signal.setArguments(arguments);
        bus_.send(signal);
    }

    QDBusConnection bus_;
};

TEST_F(AppDelegateTest, WhileNotActiveAnInvitationIsADesktopNotificationThatOpensTheInvitationsOnAClick) {
    // The test takes an empty result as success and prints any other result as the reason.
    const std::string bus = testsupport::SecretServiceSession::start();
    ASSERT_TRUE(bus.empty()) << bus;
    InvitationsHeard heard;
    Application::shared().setState(Application::State::Inactive);

    // No notification service on the desktop: the invitation waits in the window instead of getting lost.
    Application::shared().deliverRemoteNotification(invitation("Steve invites you"));
    // While no notification service is registered, the invitation shows up as an alert. Cancel
    // clears that alert before the service starts.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !Alert::presentedIn(window.get()).isEmpty(); }));
    EXPECT_EQ(Alert::presentedIn(window.get())[0]->title(), "Invitation");
    Alert::presentedIn(window.get())[0]->tapButton("Cancel");

    // Registered only after the fallback check, so the first invitation could not reach it.
    FakeNotificationService notifications;
    ASSERT_TRUE(notifications.registered);
    // One invitation arrives while inactive and one in the background; both must become desktop
    // notifications, not alerts.
    for (Application::State state : {Application::State::Inactive, Application::State::Background}) {
        Application::shared().setState(state);
        Application::shared().deliverRemoteNotification(
            invitation(state == Application::State::Inactive ? "Alex invites you" : "Sam invites you"));
    }
    // Delivery goes over the bus, so the test waits for both Notify calls.
    ASSERT_TRUE(QTest::qWaitFor([&] { return notifications.shown.size() == 2; }));
    EXPECT_EQ(notifications.shown[0].summary, "Invitation");
    EXPECT_EQ(notifications.shown[0].body, "Alex invites you");
    EXPECT_TRUE(notifications.shown[0].actions.contains("default")) << "a click on it is its action";
    EXPECT_TRUE(heard.payloads.isEmpty()) << "nothing opens before the user clicks";
    EXPECT_TRUE(Alert::presentedIn(window.get()).isEmpty());

    // The user dismisses the first and clicks the second: only the clicked one opens, with its payload.
    notifications.dismiss(notifications.shown[0].id);
    notifications.click(notifications.shown[1].id);
    // Only the clicked notification, the one from the background, posts its payload.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !heard.payloads.isEmpty(); }));
    ASSERT_EQ(heard.payloads.size(), 1);
    EXPECT_EQ(heard.payloads[0]["room"].toString(), "Sam invites you");
    EXPECT_EQ(heard.senders[0], delegate.get());
}

TEST_F(AppDelegateTest, AnInvitationWithoutAlertTextShowsNull) {
    Application::shared().setState(Application::State::Active);
    // The payload has no aps entry at all, yet it still produces an alert.
    Application::shared().deliverRemoteNotification({{"room", "7"}});
    const QList<Alert*> alerts = Alert::presentedIn(window.get());
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_EQ(alerts[0]->message(), "(null)");
}

// Stands in for the lobby screen, which shows the tunnel's error itself.
class ChatVC : public platform::Screen {
    Q_OBJECT
};

TEST_F(AppDelegateTest, TheTunnelErrorIsShownOnceAndRemoved) {
    // The error sits in the app group's defaults. Becoming active shows it in an alert and removes
    // the key before the alert is dismissed.
    platform::UserDefaults group(AppDelegate::appGroupSuite);
    group.setValue(AppDelegate::tunnelErrorKey, "The tunnel failed to start");
    Application::shared().setState(Application::State::Active);
    QList<Alert*> alerts = Alert::presentedIn(window.get());
    ASSERT_EQ(alerts.size(), 1);
    EXPECT_EQ(alerts[0]->title(), "Error");
    EXPECT_EQ(alerts[0]->message(), "The tunnel failed to start");
    EXPECT_EQ(alerts[0]->buttonTitles(), QStringList{"OK"});
    EXPECT_FALSE(platform::UserDefaults(AppDelegate::appGroupSuite).contains(AppDelegate::tunnelErrorKey));
    alerts[0]->tapButton("OK");

    // Going inactive and then active again finds no key, so no second alert appears.
    Application::shared().setState(Application::State::Inactive);
    Application::shared().setState(Application::State::Active);
    EXPECT_TRUE(Alert::presentedIn(window.get()).isEmpty()) << "shown once only";

    // Over the lobby the text stays for the lobby to show.
    window->setRootScreen(new ChatVC);
    group.setValue(AppDelegate::tunnelErrorKey, "Disconnected");
    Application::shared().setState(Application::State::Inactive);
    Application::shared().setState(Application::State::Active);
    EXPECT_TRUE(Alert::presentedIn(window.get()).isEmpty());
    EXPECT_EQ(platform::UserDefaults(AppDelegate::appGroupSuite).string(AppDelegate::tunnelErrorKey),
              "Disconnected");
    group.remove(AppDelegate::tunnelErrorKey);
}

TEST_F(AppDelegateTest, UrlsGoToGooglePlusFirstThenFacebook) {
    QStringList asked;
    bool googleTakes = true;
    bool facebookTakes = true;
    // Trace: on the first call, the handler set by setGooglePlusUrlHandler takes the URL and the
    // other handler is never asked. On the second, it declines and the handler set by
    // setFacebookUrlHandler takes the URL, receiving the source browser. On the third, both
    // decline and openURL returns false.
    delegate->setGooglePlusUrlHandler([&](const QUrl&, const QString&, const QVariant&) {
        asked.append("google");
        return googleTakes;
    });
    delegate->setFacebookUrlHandler([&](const QUrl&, const QString& source, const QVariant&) {
        asked.append("facebook:" + source);
        return facebookTakes;
    });
    const QUrl url("fb123://authorize");
    EXPECT_TRUE(Application::shared().openURL(url, "browser"));
    EXPECT_EQ(asked, QStringList{"google"});
    googleTakes = false;
    EXPECT_TRUE(Application::shared().openURL(url, "browser"));
    facebookTakes = false;
    EXPECT_FALSE(Application::shared().openURL(url, "browser"));
    EXPECT_EQ(asked, (QStringList{"google", "google", "facebook:browser", "google", "facebook:browser"}));
}

TEST_F(AppDelegateTest, EveryNotificationActionIsReportedDone) {
    // Known and unknown action identifiers alike must call the completion exactly once.
    for (const char* action : {"declineAction", "answerAction", "somethingElse"}) {
        int done = 0;
        Application::shared().handleNotificationAction(action, invitation("x"), [&] { ++done; });
        EXPECT_EQ(done, 1) << action;
    }
}

} // namespace

#include "AppDelegateTest.moc"
