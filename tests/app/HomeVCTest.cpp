/*
 * Drives HomeVC's start-up against the in-process devserver through HomeFixture. Each test sets
 * user defaults or keychain items, starts a home container and lets the scripted Game Center
 * report. Most tests then stop the container's connection timer and step the sign-in's checks by
 * hand, so counts of checks are exact. Outcomes are read from the users.php actions the devserver
 * recorded, the keychain, the delegate's signed-in user, the presented alerts and the loading
 * overlay.
 */
#include "HomeFixture.h"
#include "app/PlaceholderScreen.h"
#include "model/ChatUser.h"
#include "platform/NotificationCenter.h"
#include "platform/push/ScriptedPushService.h"
#include "platform/ui/Storyboard.h"
#include "vpn/VPNManager.h"

#include <QUdpSocket>

using namespace std::chrono_literals;

namespace {

// Compared exactly, so the alert must carry this text word for word whenever the sign-in gives up
// or the backend keeps its refusal.
const QString serviceUnavailable = QStringLiteral("Service unavailable, please try again later.");

// Runs one check of the sign-in as its timer would.
void check(QTimer* timer) {
    // Emitting the signal by name on this thread runs its direct connections before the call
    // returns; the assertion fails if no such member resolves on the timer.
    ASSERT_TRUE(QMetaObject::invokeMethod(timer, "timeout"));
}

// The screen at the root of the centre panel's navigation.
platform::Screen* centreScreen(HomeVC* home) {
    auto* navigation = qobject_cast<platform::NavigationController*>(home->centerPanel());
    // value(0) gives nullptr on an empty stack, as does a centre panel that is not a navigation
    // controller.
    return navigation ? navigation->screens().value(0) : nullptr;
}

using HomeVCTest = HomeFixture;

TEST_F(HomeVCTest, AFirstStartSignsThePlayerUpAndTheNextLogsIn) {
    gameCenter->setLocalPlayer({"G:5001", "Local Hero", {}}, true);
    // An hour-long interval keeps the timer from firing during the test, so only checks run by
    // hand count.
    start(1h);
    // The overlay is up before Game Center has reported anything.
    ASSERT_TRUE(QTest::qWaitFor([&] { return loadingViewShown(); }));
    EXPECT_EQ(platform::ProgressOverlay::shownOver(home)[0]->labelText(), "Connecting to service...");
    authenticateWithGameCenter();
    // Compared against the numeric loopback form, not the "localhost" override the fixture put in
    // the defaults.
    EXPECT_EQ(current->api->backendHost(), QStringLiteral("127.0.0.1:%1").arg(rest->port()));
    EXPECT_EQ(VPNManager::VPNServerAddress(), "203.0.113.20");
    EXPECT_TRUE(current->lobby->initialized());

    // The account waits for the switch's name service; checks during the request do nothing.
    QPointer<QTimer> timer = home->connectionTimer();
    ASSERT_TRUE(timer);
    // Stopped, not destroyed: the QPointer still tracks it, and a successful sign-in is seen as
    // the timer going away.
    timer->stop();
    ASSERT_TRUE(QTest::qWaitFor([&] { return current->lobby->isConnected(); }, 15000));
    // More checks than the twenty-two that make a silent switch give up below, so checks once
    // connected must not count as failures.
    for (int i = 0; i < 30; ++i)
        check(timer);
    ASSERT_TRUE(QTest::qWaitFor([&] { return current->authentication->isAuthenticated(); }, 15000));
    EXPECT_EQ(accountActions(), std::vector<std::string>{"signup"});
    // The Game Center identifier with ':' turned into '_': "G:5001" is stored as "G_5001".
    EXPECT_EQ(keychainStore->item("USER_ID")->value, "G_5001");
    ASSERT_TRUE(delegate->userLoggedIn());
    EXPECT_EQ(delegate->userLoggedIn()->alias(), "Local Hero");
    EXPECT_EQ(current->lobby->clientName(), "Local Hero");
    EXPECT_TRUE(QTest::qWaitFor([&] { return !timer && !loadingViewShown(); }));
    EXPECT_TRUE(alerts().isEmpty());

    // The next start finds the player's account in the keychain and logs in, on its own timer.
    rest->clearRequests();
    // start() first tears down the previous session, but keychainStore outlives it, so this start
    // reads the account the first one saved.
    start(1h);
    authenticateWithGameCenter();
    ASSERT_TRUE(checkOnceConnected(home));
    EXPECT_TRUE(current->authentication->isAuthenticated());
    EXPECT_EQ(accountActions(), std::vector<std::string>{"login"});
    EXPECT_TRUE(alerts().isEmpty());
}

TEST_F(HomeVCTest, AnotherPlayersAccountInTheKeychainMeansSignUp) {
    // A stored account for a different player than the one Game Center reports.
    keychainStore->setItem("USER_ID", "G_4999");
    gameCenter->setLocalPlayer({"G:5002", "Other Hero", {}}, true);
    start(1h);
    authenticateWithGameCenter();
    ASSERT_TRUE(checkOnceConnected(home));
    EXPECT_TRUE(current->authentication->isAuthenticated());
    EXPECT_EQ(accountActions(), std::vector<std::string>{"signup"});
    // The sign-up replaces the other player's id in the keychain.
    EXPECT_EQ(keychainStore->item("USER_ID")->value, "G_5002");
}

// The keychain names the player, so the sign-in logs in; a backend that refuses registers the player again
// when it no longer knows the account (it restarted without its accounts), and keeps its refusal otherwise.
TEST_F(HomeVCTest, ARefusedLogInRegistersAPlayerTheBackendForgotAndElseSaysTheServiceIsUnavailable) {
    // Both cases log in with the derived password; they differ only in whether the devserver
    // already holds the account.
    const struct {
        const char* name;
        const char* player;
        bool knownByAnotherPassword;
    } cases[] = {
        {"the backend forgot the account", "G_5005", false},
        {"the backend knows the account by another password", "G_5006", true},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        const QString account = QString::fromLatin1(test.player);
        // The keychain gets exactly the password derived from the account name, so the login sends
        // that password.
        const QByteArray derived = AuthenticationManager::passwordForPlayer(account).toUtf8();
        keychainStore->setItem("USER_ID", test.player);
        keychainStore->setItem("PASSWORD", derived);
        if (test.knownByAnotherPassword)
            rest->accounts().signUp(test.player, test.player + std::string("@quellorin.com"), "changed", {});
        // The reverse mapping: "G_5005" becomes the Game Center identifier "G:5005".
        gameCenter->setLocalPlayer({QString(account).replace('_', ':'), "Returning", {}}, true);
        // Cleared per case, since the suite shares one devserver and the first case's requests
        // would stay in the list.
        rest->clearRequests();
        start(1h);
        authenticateWithGameCenter();
        ASSERT_TRUE(checkOnceConnected(home));
        EXPECT_EQ(accountActions(), (std::vector<std::string>{"login", "signup"}));
        // Neither outcome changes the stored password.
        EXPECT_EQ(keychainStore->item("PASSWORD")->value, derived);
        EXPECT_TRUE(QTest::qWaitFor([&] { return !loadingViewShown(); }));
        if (!test.knownByAnotherPassword) {
            EXPECT_TRUE(current->authentication->isAuthenticated());
            EXPECT_TRUE(alerts().isEmpty());
            continue;
        }
        EXPECT_FALSE(current->authentication->isAuthenticated());
        ASSERT_EQ(alerts().size(), 1);
        EXPECT_EQ(alerts()[0]->title(), "ERROR");
        EXPECT_EQ(alerts()[0]->message(), serviceUnavailable) << "the backend's own text is not shown";
    }
}

TEST_F(HomeVCTest, AnOutdatedAppSaysSoAndGoesNoFurther) {
    // SetUpTestSuite listed this client id among the devserver's outdated clients.
    setDefault("VELTRANO_CLIENT_UUID", QString::fromLatin1(outdatedClient));
    start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !alerts().isEmpty(); }, 15000));
    EXPECT_EQ(alerts()[0]->title(), "ERROR");
    EXPECT_EQ(alerts()[0]->message(), "The app is outdated and should be updated");
    EXPECT_EQ(alerts()[0]->buttonTitles(), QStringList{"OK"});
    EXPECT_TRUE(QTest::qWaitFor([&] { return !loadingViewShown(); }));
    // No Game Center handler was installed, so the start-up ended before the Game Center step.
    EXPECT_FALSE(gameCenter->hasAuthenticateHandler());
    EXPECT_FALSE(current->lobby->initialized());
}

TEST_F(HomeVCTest, AFailedAddressLookUpStaysSaidWhenTheBackendAnswersLater) {
    // Nothing looks the addresses up again: the backend answering another request later does not sign anyone
    // in, so the launch's alert is not withdrawn the way a reload's "Couldn't connect" is.
    setDefault("ORRINDALE_OVERRIDE_BACKEND_HOST", QStringLiteral("localhost:1"));
    start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !alerts().isEmpty(); }, 15000));
    ASSERT_EQ(alerts()[0]->message(), ChatAPIHandler::genericErrorText);

    setDefault("ORRINDALE_OVERRIDE_BACKEND_HOST", QStringLiteral("localhost:%1").arg(rest->port()));
    // A later look-up through the shared client, after the host points at the devserver again.
    ChatAPIHandler& shared = ChatAPIHandler::sharedAPIClient();
    bool answered = false;
    shared.getBackendAddresses([&](const QJsonValue&) { answered = true; }, [&](const BackendError&) {});
    ASSERT_TRUE(QTest::qWaitFor([&] { return answered; }, 15000));
    // Lets whatever the answer queued run before the alerts are counted.
    QCoreApplication::processEvents();
    ASSERT_EQ(alerts().size(), 1);
    EXPECT_EQ(alerts()[0]->title(), "ERROR");
    EXPECT_FALSE(gameCenter->hasAuthenticateHandler());
}

TEST_F(HomeVCTest, ASwitchThatNeverConnectsGivesUpAfterTwentyFailedChecks) {
    // A name service that never answers.
    QUdpSocket silent;
    // Bound but never read, so requests to this port get no answer; port 0 picks a free one.
    ASSERT_TRUE(silent.bind(QHostAddress::LocalHost, 0));
    setDefault("VELTRANO_NAME_SERVICE_PORT", silent.localPort());
    gameCenter->setLocalPlayer({"G:5003", "Lonely", {}}, true);
    start(1h);
    authenticateWithGameCenter();
    QPointer<QTimer> timer = home->connectionTimer();
    ASSERT_TRUE(timer);
    timer->stop();

    // Twenty-one failed checks stay within the limit: no alert yet and the timer survives.
    for (int i = 0; i < 21; ++i)
        check(timer);
    QCoreApplication::processEvents();
    EXPECT_TRUE(alerts().isEmpty()) << "21 failed checks are not yet more than 20";
    ASSERT_TRUE(timer);

    // The twenty-second failed check passes the limit: the alert appears at once, before any event
    // processing.
    check(timer);
    ASSERT_EQ(alerts().size(), 1);
    EXPECT_EQ(alerts()[0]->title(), "ERROR");
    EXPECT_EQ(alerts()[0]->message(), serviceUnavailable);
    EXPECT_TRUE(QTest::qWaitFor([&] { return !timer && !loadingViewShown(); }));
    // The switch never connected, so no users.php request was sent.
    EXPECT_TRUE(accountActions().empty());
    EXPECT_FALSE(current->authentication->isAuthenticated());
    // The lobby did initialize; only its name service stayed silent.
    EXPECT_TRUE(current->lobby->initialized());
}

TEST_F(HomeVCTest, ATakenSwitchPortIsNamedInTheAlertAfterTheFailedChecks) {
    QUdpSocket holder;
    // Holding the port on every IPv4 address keeps the lobby's switch from binding it.
    ASSERT_TRUE(holder.bind(QHostAddress::AnyIPv4, 0));
    setDefault("VELTRANO_SWITCH_PORT", holder.localPort());
    gameCenter->setLocalPlayer({"G:5006", "Crowded", {}}, true);
    start(1h);
    authenticateWithGameCenter();
    EXPECT_FALSE(current->lobby->initialized());
    QPointer<QTimer> timer = home->connectionTimer();
    ASSERT_TRUE(timer);
    timer->stop();
    // Twenty-two checks, the same count that makes a silent switch give up above.
    for (int i = 0; i < 22; ++i)
        check(timer);
    ASSERT_EQ(alerts().size(), 1);
    EXPECT_TRUE(alerts()[0]->message().startsWith(serviceUnavailable));
    EXPECT_TRUE(alerts()[0]->message().contains(QStringLiteral("UDP port %1").arg(holder.localPort())))
        << alerts()[0]->message().toStdString();
}

TEST_F(HomeVCTest, AGameCenterFailureWarnsAndSignsNobodyIn) {
    start();
    ASSERT_TRUE(QTest::qWaitFor([&] { return gameCenter->hasAuthenticateHandler(); }, 15000));
    // A non-empty error text from Game Center is appended to the warning.
    gameCenter->callAuthenticateHandler(nullptr, "The requested operation has been cancelled.");
    ASSERT_EQ(alerts().size(), 1);
    EXPECT_EQ(alerts()[0]->title(), "Warning");
    EXPECT_EQ(alerts()[0]->message(),
              "To be able to host/join a server or a chat you should be logged in to Game Center, but login "
              "failed with the following error. The requested operation has been cancelled.");
    EXPECT_TRUE(QTest::qWaitFor([&] { return !loadingViewShown(); }));
    // After a Game Center error no connection timer is ever made.
    EXPECT_FALSE(home->connectionTimer());
    EXPECT_FALSE(current->lobby->initialized());

    // Not signed in to Game Center: still nothing.
    gameCenter->setLocalPlayer({"G:5004", "Nobody", {}}, false);
    // A player reported as not signed in makes no timer either.
    gameCenter->callAuthenticateHandler(nullptr, QString());
    EXPECT_FALSE(home->connectionTimer());
}

// The storyboard's screens for this test only: elsewhere the identifiers give the placeholder, as before the
// screens exist.
bool storyboardScreensOn = false;

// The registration persists across tests; the factory reads the flag at each call, so other tests
// still get placeholders.
void registerStoryboardScreens() {
    for (const QString& identifier : {HomeVC::sidePanelID, HomeVC::serversID, HomeVC::inviteID}) {
        platform::Storyboard::main().registerScreen(
            identifier, [] { return storyboardScreensOn ? new platform::Screen : new PlaceholderScreen; });
    }
}

TEST_F(HomeVCTest, TheCentreShowsTheServersMenuOrAfterANotificationTheInvitations) {
    registerStoryboardScreens();
    storyboardScreensOn = true;
    start();
    EXPECT_EQ(home->leftPanel()->storyboardIdentifier(), HomeVC::sidePanelID);
    EXPECT_EQ(centreScreen(home)->storyboardIdentifier(), HomeVC::serversID);
    // Posted with the delegate as sender; the existing container switches its centre in place.
    platform::NotificationCenter::defaultCenter().post(AppDelegate::showInvitationsNotification,
                                                       delegate.get());
    EXPECT_EQ(centreScreen(home)->storyboardIdentifier(), HomeVC::inviteID);

    // A launch from a notification opens the invitations first.
    platform::Application::shared().setPushService(std::make_shared<platform::ScriptedPushService>());
    platform::LaunchOptions options;
    // A remote notification in the launch options is what makes the next container open the
    // invitations.
    options.remoteNotification = QVariantMap{{"aps", QVariantMap{{"alert", "Join my castle"}}}};
    platform::Application::shared().launch(options);
    start();
    EXPECT_EQ(centreScreen(home)->storyboardIdentifier(), HomeVC::inviteID);
    // Only EXPECTs above, so this reset is reached even when a check fails.
    storyboardScreensOn = false;
}

} // namespace
