/*
 * Exercises start-up. LaunchArguments parses the command line, then VeltranoApplication::start
 * runs with services from HomeFixture, and the window, delegate, GameCenter sign-in and home
 * container it builds are checked. One test seeds the app-group defaults with a tunnel error,
 * which must be alerted once and then cleared. Another passes a players file, so start waits on
 * the GameCenter sign-in screen before signing the chosen player in to the backend. Inside each
 * test the arguments are parsed before start, and start must succeed before the window or home is
 * read.
 */
#include "app/VeltranoApplication.h"

#include "HomeFixture.h"
#include "app/LaunchArguments.h"
#include "app/PlaceholderScreen.h"
#include "model/ChatUser.h"
#include "platform/Application.h"
#include "platform/Profile.h"
#include "platform/gamecenter/GameCenter.h"
#include "platform/gamecenter/GameCenterSignInScreen.h"
#include "platform/ui/NavigationController.h"

#include <QDir>
#include <QFile>
#include <QJsonObject>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>
#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace {

// Puts a program name in front of the options, as in a real argv, so the lists below hold only
// options.
std::optional<LaunchArguments> parse(QStringList arguments, QString* error) {
    arguments.prepend("veltrano");
    return LaunchArguments::parse(arguments, error);
}

TEST(LaunchArgumentsTest, ReadsTheOptionsAndRefusesWhatItCannotUse) {
    QString error;
    const auto parsed = parse({"--profile", "/tmp/p", "--player", "G:1", "--alias", "Steve", "--push-payload",
                               R"({"aps": {"alert": "hi"}})"},
                              &error);
    ASSERT_TRUE(parsed) << error.toStdString();
    EXPECT_EQ(parsed->profile, "/tmp/p");
    EXPECT_EQ(parsed->player->alias, "Steve");
    EXPECT_EQ(parsed->pushPayload->value("aps").toObject().value("alert").toString(), "hi");

    // Each list must fail on its own and leave a message. The cases are: --player without --alias
    // and the reverse, a payload that is not JSON, a --send-push value of [1], a URL with no
    // scheme, an unknown option and a stray word.
    for (const QStringList& bad :
         {QStringList{"--player", "G:1"}, QStringList{"--alias", "Steve"},
          QStringList{"--push-payload", "not json"}, QStringList{"--send-push", "[1]"},
          QStringList{"--open-url", "no scheme"}, QStringList{"--frobnicate"}, QStringList{"stray"}}) {
        // Cleared for each case, so a non-empty error proves this case wrote its own message.
        error.clear();
        EXPECT_FALSE(parse(bad, &error)) << bad.join(' ').toStdString();
        EXPECT_FALSE(error.isEmpty());
    }
}

using VeltranoApplicationTest = HomeFixture;

TEST_F(VeltranoApplicationTest, StartsWithTheHomeContainerInAPhoneSizedWindow) {
    QTemporaryDir runtime;
    QString error;
    const auto arguments = parse({"--player", "G:1", "--alias", "Steve"}, &error);
    VeltranoApplication application(makeServices());
    ASSERT_TRUE(application.start(*arguments, &error)) << error.toStdString();

    platform::MainWindow& window = application.window();
    EXPECT_EQ(window.size(), QSize(320, 568));
    EXPECT_EQ(application.delegate().window(), &window);
    EXPECT_EQ(platform::Application::shared().state(), platform::Application::State::Active);
    EXPECT_TRUE(platform::GameCenter::shared().isAuthenticated());
    HomeVC* home = application.home();
    ASSERT_NE(home, nullptr);
    EXPECT_EQ(home->appearance(), platform::Screen::Appearance::Appeared);
    // The home container's centre panel must be a navigation controller whose top screen is the
    // placeholder. Both home and that screen must have finished appearing.
    auto* centre = qobject_cast<platform::NavigationController*>(home->centerPanel());
    ASSERT_NE(centre, nullptr);
    EXPECT_NE(qobject_cast<PlaceholderScreen*>(centre->topScreen()), nullptr);
    EXPECT_EQ(centre->topScreen()->appearance(), platform::Screen::Appearance::Appeared);

    // A second instance on the same profile is refused with a clear message.
    VeltranoApplication second;
    // second is built without services and uses the same default profile as the running instance,
    // so start refuses it and the message must point at --profile.
    EXPECT_FALSE(second.start(*arguments, &error));
    EXPECT_TRUE(error.contains("--profile")) << error.toStdString();

    // The grab is saved to the test output folder so the rendered window can be looked at after
    // the run; a failed save fails the test.
    const QString picture =
        QDir(QStringLiteral(VELTRANO_TEST_OUTPUT_DIR)).filePath("veltrano-main-window.png");
    ASSERT_TRUE(window.grab().save(picture)) << picture.toStdString();
}

TEST_F(VeltranoApplicationTest, TheTunnelsErrorLeftInTheAppGroupIsShownAtLaunch) {
    // The error is written to the shared app-group suite before start, so start finds it at
    // launch.
    platform::UserDefaults group(AppDelegate::appGroupSuite);
    group.setValue(AppDelegate::tunnelErrorKey, "The tunnel failed to start");
    QString error;
    const auto arguments = parse({"--player", "G:1", "--alias", "Steve"}, &error);
    VeltranoApplication application(makeServices(1h));
    ASSERT_TRUE(application.start(*arguments, &error)) << error.toStdString();

    const QList<platform::Alert*> shown = platform::Alert::presentedIn(&application.window());
    ASSERT_EQ(shown.size(), 1);
    EXPECT_EQ(shown[0]->title(), "Error");
    EXPECT_EQ(shown[0]->message(), "The tunnel failed to start");
    EXPECT_FALSE(platform::UserDefaults(AppDelegate::appGroupSuite).contains(AppDelegate::tunnelErrorKey))
        << "shown once, then removed";
}

TEST_F(VeltranoApplicationTest, WithAPlayerDirectoryThePlayerSignsInOnTheSignInScreenAndThenToTheBackend) {
    // With two players in the file, start shows a sign-in screen instead of signing someone in,
    // which is why GameCenter is still unauthenticated right after start.
    QTemporaryDir folder;
    QFile players(folder.filePath("players.json"));
    ASSERT_TRUE(players.open(QIODevice::WriteOnly));
    players.write(
        R"({"players": [{"playerID": "G:1", "alias": "Steve"}, {"playerID": "G:2", "alias": "Alex"}]})");
    players.close();
    QString error;
    // The start moves the process to that profile; the next tests find theirs, and its log, again.
    const auto restoreProfile =
        qScopeGuard([profile = platform::Profile::folder()] { platform::Profile::setFolder(profile); });
    const auto arguments =
        parse({"--profile", folder.filePath("profile"), "--players", players.fileName()}, &error);
    VeltranoApplication application(makeServices(1h));
    ASSERT_TRUE(application.start(*arguments, &error)) << error.toStdString();
    EXPECT_FALSE(platform::GameCenter::shared().isAuthenticated());

    platform::GameCenterSignInScreen* signIn = nullptr;
    // The sign-in screen appears asynchronously, so the loop polls the window's children until one
    // exists and keeps the pointer.
    ASSERT_TRUE(QTest::qWaitFor([&] {
        signIn = application.window().findChild<platform::GameCenterSignInScreen*>();
        return signIn != nullptr;
    }));
    // Choosing G:2 signs GameCenter in as that player. The backend user later carries its alias,
    // Alex, not the first entry's.
    EXPECT_TRUE(signIn->choosePlayer("G:2"));
    EXPECT_EQ(platform::GameCenter::shared().localPlayer().playerID, "G:2");

    // Then the start-up signs the chosen player in to the backend.
    ASSERT_TRUE(checkOnceConnected(application.home()));
    EXPECT_TRUE(current->authentication->isAuthenticated());
    ASSERT_TRUE(application.delegate().userLoggedIn());
    EXPECT_EQ(application.delegate().userLoggedIn()->alias(), "Alex");
}

} // namespace
