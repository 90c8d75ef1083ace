/*
 * Tests the platform layer's application services through a journaling delegate. Each delegate
 * callback appends a short tag to a list, so a test compares the whole ordered sequence of calls
 * with one expected list. The tests cover notifications delivered by name, the transitions between
 * application states, and push registration through a scripted service that answers on a later
 * event-loop turn. They also cover a file-backed push token kept per profile with owner-only
 * permissions, and the socket channel that hands push payloads and URLs to the running instance's
 * delegate. QTest::qWaitFor spins the event loop until each asynchronous answer arrives or it
 * times out.
 */
#include "platform/Application.h"
#include "platform/InstanceChannel.h"
#include "platform/NotificationCenter.h"
#include "platform/push/LocalPushService.h"
#include "platform/push/ScriptedPushService.h"

#include <QFile>
#include <QJsonArray>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace platform;

namespace {

// A delegate that notes every call it receives.
class JournalDelegate : public ApplicationDelegate {
public:
    // Tags in call order, such as "launch", "settings(7)", "token" or "failed: no network", so a
    // whole sequence is checked with one comparison.
    QStringList calls;
    QByteArray token;
    QList<QVariantMap> notifications;
    QList<QUrl> urls;

    bool didFinishLaunching(Application&, const LaunchOptions& options) override {
        // The launch tag shows whether the launch options carried a remote notification.
        calls.append(options.remoteNotification ? "launch(push)" : "launch");
        return true;
    }
    void willResignActive(Application&) override { calls.append("willResignActive"); }
    void didEnterBackground(Application&) override { calls.append("didEnterBackground"); }
    void willEnterForeground(Application&) override { calls.append("willEnterForeground"); }
    void didBecomeActive(Application&) override { calls.append("didBecomeActive"); }
    void didRegisterUserNotificationSettings(Application& application, int types) override {
        calls.append(QStringLiteral("settings(%1)").arg(types));
        // Chains the next step from inside the callback, so one registerUserNotificationSettings
        // call yields both "settings(7)" and then "token".
        application.registerForRemoteNotifications();
    }
    void didRegisterForRemoteNotifications(Application&, const QByteArray& deviceToken) override {
        calls.append("token");
        token = deviceToken;
    }
    void didFailToRegisterForRemoteNotifications(Application&, const QString& error) override {
        calls.append("failed: " + error);
    }
    void didReceiveRemoteNotification(Application&, const QVariantMap& userInfo) override {
        notifications.append(userInfo);
    }
    // Returning true reports the URL as handled.
    bool openURL(Application&, const QUrl& url, const QString&, const QVariant&) override {
        urls.append(url);
        return true;
    }
};

TEST(NotificationCenterTest, DeliversByNameUntilTheObserverGoes) {
    NotificationCenter center;
    auto observer = std::make_unique<QObject>();
    QObject other;
    QStringList heard;
    // Only this int's address matters: it is passed as the notification's object and compared by
    // pointer.
    int token = 7;
    center.addObserver(observer.get(), "UIApplicationShowInvitations", [&](const Notification& notification) {
        EXPECT_EQ(notification.object, &token);
        heard.append("first:" + notification.userInfo.value("room").toString());
        // The "other" observer is still due to hear this same post, and removing it here must
        // cancel that delivery, so the list holds only "first:12".
        center.removeObserver(&other); // an observer removed during a post hears nothing more
    });
    center.addObserver(&other, "UIApplicationShowInvitations",
                       [&](const Notification&) { heard.append("other"); });
    center.addObserver(&other, "SomethingElse", [&](const Notification&) { heard.append("else"); });

    center.post("UIApplicationShowInvitations", &token, {{"room", "12"}});
    EXPECT_EQ(heard, QStringList{"first:12"});

    // Destroying the observer object must stop its deliveries without any removeObserver call.
    observer.reset();
    center.post("UIApplicationShowInvitations", &token);
    center.post("SomethingElse");
    EXPECT_EQ(heard, (QStringList{"first:12"})) << "destroyed and removed observers hear nothing";
}

// Going from Active to Background passes through willResignActive and didEnterBackground, and
// coming back passes through willEnterForeground and didBecomeActive. A launch with empty options
// ends Active after one didBecomeActive.
TEST(ApplicationTest, StateChangesPassThroughTheStatesBetween) {
    Application application;
    JournalDelegate delegate;
    application.setDelegate(&delegate);
    application.launch({});
    EXPECT_EQ(application.state(), Application::State::Active);
    application.setState(Application::State::Background);
    application.setState(Application::State::Active);
    EXPECT_EQ(delegate.calls, (QStringList{"launch", "didBecomeActive", "willResignActive",
                                           "didEnterBackground", "willEnterForeground", "didBecomeActive"}));
}

TEST(ApplicationTest, RegistrationYieldsTheDeviceTokenOrTheError) {
    Application application;
    JournalDelegate delegate;
    application.setDelegate(&delegate);
    auto push = std::make_shared<ScriptedPushService>();
    push->setToken(QByteArray(32, '\x5a'));
    application.setPushService(push);
    // These three flags reach the delegate combined as the int 7, as the "settings(7)" tag shows.
    application.registerUserNotificationSettings(Application::Badge | Application::Sound |
                                                 Application::Alert);
    // Checked before the event loop runs, so no delegate call may happen synchronously inside the
    // registration call.
    EXPECT_TRUE(delegate.calls.isEmpty()) << "answered on a later turn of the event loop";
    ASSERT_TRUE(QTest::qWaitFor([&] { return delegate.calls.size() == 2; }));
    EXPECT_EQ(delegate.calls, (QStringList{"settings(7)", "token"}));
    EXPECT_EQ(delegate.token, QByteArray(32, '\x5a'));

    // The same scripted service now fails, so the next registration reports the error text instead
    // of a token.
    push->setError("no network");
    delegate.calls.clear();
    application.registerForRemoteNotifications();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !delegate.calls.isEmpty(); }));
    EXPECT_EQ(delegate.calls, QStringList{"failed: no network"});
}

// Two separate service objects on one file stand for two launches. The second must read the token
// the first wrote rather than create another.
TEST(LocalPushServiceTest, KeepsOneOwnerOnlyTokenPerProfile) {
    QTemporaryDir profile;
    const QString tokenFile = profile.filePath("push-token");
    QByteArray first;
    QByteArray second;
    LocalPushService(tokenFile).registerDevice(
        [&](const QByteArray& token, const QString&) { first = token; });
    LocalPushService(tokenFile).registerDevice(
        [&](const QByteArray& token, const QString&) { second = token; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return !second.isEmpty(); }));
    EXPECT_EQ(first.size(), LocalPushService::kTokenSize);
    EXPECT_EQ(first, second) << "the same device on every launch";
    // Every group and other permission bit; any of them set on the token file fails the check.
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup |
                                            QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                            QFileDevice::WriteOther | QFileDevice::ExeOther;
    EXPECT_FALSE(QFile::permissions(tokenFile) & others) << "owner-only";

    QString error;
    // The parent folders of this path do not exist, so registration must answer with an empty
    // token and an error naming the path.
    LocalPushService(profile.filePath("missing/folder/push-token"))
        .registerDevice([&](const QByteArray& token, const QString& failure) {
            EXPECT_TRUE(token.isEmpty());
            error = failure;
        });
    ASSERT_TRUE(QTest::qWaitFor([&] { return !error.isEmpty(); }));
    EXPECT_TRUE(error.contains("missing/folder/push-token")) << error.toStdString();
}

TEST(InstanceChannelTest, DeliversPushPayloadsAndUrlsToTheRunningInstance) {
    QTemporaryDir profile;
    // The socket lives in the temporary profile folder, so each run gets its own path.
    const QString socketPath = profile.filePath("veltrano.sock");
    Application application;
    JournalDelegate delegate;
    application.setDelegate(&delegate);
    InstanceChannel channel(application);
    QString error;
    ASSERT_TRUE(channel.listen(socketPath, &error)) << error.toStdString();

    // A second listener on a path already in use is refused, with an error that points to the
    // --profile option.
    InstanceChannel second(application);
    EXPECT_FALSE(second.listen(socketPath, &error)) << "one instance per profile";
    EXPECT_TRUE(error.contains("--profile"));

    // A message is a JSON object holding either a "push" object, which reaches
    // didReceiveRemoteNotification as a map, or a "url" string, which reaches openURL.
    const QJsonObject push{{"push", QJsonObject{{"aps", QJsonObject{{"alert", "Join my room"}}}}}};
    ASSERT_TRUE(InstanceChannel::send(socketPath, push, &error)) << error.toStdString();
    ASSERT_TRUE(InstanceChannel::send(socketPath, {{"url", "fb123://authorize#token"}}, &error));
    // Only the URL, sent second, is awaited; the push is then expected to have arrived already, so
    // delivery follows send order.
    ASSERT_TRUE(QTest::qWaitFor([&] { return delegate.urls.size() == 1; }));
    ASSERT_EQ(delegate.notifications.size(), 1);
    EXPECT_EQ(delegate.notifications[0]["aps"].toMap()["alert"].toString(), "Join my room");
    EXPECT_EQ(delegate.urls[0], QUrl("fb123://authorize#token"));
}

TEST(InstanceChannelTest, DropsWhatIsNotAPushOrAUrl) {
    Application application;
    JournalDelegate delegate;
    application.setDelegate(&delegate);
    InstanceChannel channel(application);
    // Each line is refused with an error: not JSON, a JSON array, a push that is not an object, a
    // URL without a scheme, an empty object, and a line one byte over kMaxMessageSize.
    for (const QByteArray& line :
         {QByteArray("not json"), QByteArray("[1,2]"), QByteArray(R"({"push": "text"})"),
          QByteArray(R"({"url": "no scheme"})"), QByteArray(R"({})"),
          QByteArray(InstanceChannel::kMaxMessageSize + 1, ' ')}) {
        QString error;
        EXPECT_FALSE(channel.dispatch(line, &error)) << line.left(40).toStdString();
        EXPECT_FALSE(error.isEmpty());
    }
    EXPECT_TRUE(delegate.notifications.isEmpty());
    EXPECT_TRUE(delegate.urls.isEmpty());
    QString error;
    QTemporaryDir empty;
    // No one listens at this path, so send fails with an error saying that no instance is running.
    EXPECT_FALSE(InstanceChannel::send(empty.filePath("none.sock"), {}, &error));
    EXPECT_TRUE(error.contains("No Veltrano instance")) << error.toStdString();
}

} // namespace
