/*
 * Tests a local game center that authenticates either a player given at start or one chosen on a
 * sign-in screen listing a JSON player directory. It answers friend and player lookups from that
 * directory. A helper records each authenticate-handler call as "screen", "none" or "error: ..."
 * so a test compares the whole sequence. Answers arrive later through the event loop, so the tests
 * wait for them.
 */
#include "platform/gamecenter/GameCenterSignInScreen.h"
#include "platform/gamecenter/LocalGameCenter.h"
#include "platform/ui/MainWindow.h"

#include <QListWidget>
#include <QTest>
#include <QThread>
#include <gtest/gtest.h>
#include <thread>

using namespace platform;

namespace {

// Parses inline JSON. A parse failure fails the current test, and the directory returned is then
// the empty one.
PlayerDirectory directoryOf(const char* json) {
    PlayerDirectory directory;
    QString error;
    EXPECT_TRUE(PlayerDirectory::parse(json, &directory, &error)) << error.toStdString();
    return directory;
}

// Steve's friend G:9999 is not in the directory, which the friends test relies on.
const char* kDirectory = R"({"players": [
    {"playerID": "G:1001", "alias": "Steve", "friends": ["G:1002", "G:9999"]},
    {"playerID": "G:1002", "alias": "Alex"}]})";

// Collects the handler's calls: "screen", "error: ..." or "none".
struct HandlerCalls {
    QStringList calls;
    Screen* screen = nullptr;
    GameCenter::AuthenticateHandler handler() {
        return [this](Screen* signIn, const QString& error) {
            screen = signIn;
            // "none" stands for a call with neither a screen nor an error, which the tests take as
            // signed in.
            calls.append(signIn ? QStringLiteral("screen") : error.isEmpty() ? "none" : "error: " + error);
        };
    }
};

TEST(LocalGameCenterTest, APlayerGivenAtStartIsAuthenticatedAtOnce) {
    LocalGameCenter gameCenter(Player{"G:1001", "Steve", {}}, directoryOf(kDirectory), QString());
    HandlerCalls calls;
    gameCenter.setAuthenticateHandler(calls.handler());
    // Setting the handler alone triggers one call, delivered asynchronously.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !calls.calls.isEmpty(); }));
    EXPECT_EQ(calls.calls, QStringList{"none"});
    EXPECT_TRUE(gameCenter.isAuthenticated());
    EXPECT_EQ(gameCenter.localPlayer().alias, "Steve");

    QList<Player> friends;
    gameCenter.loadFriends([&](const QList<Player>& players, const QString&) { friends = players; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return !friends.isEmpty(); }));
    // Only friends found in the directory are returned: of G:1002 and G:9999, only Alex remains.
    ASSERT_EQ(friends.size(), 1) << "an unknown friend is not found";
    EXPECT_EQ(friends[0].alias, "Alex");
}

TEST(LocalGameCenterTest, TheSignInScreenListsTheDirectoryAndSignsTheChosenPlayerIn) {
    // With no player given, authentication offers a sign-in screen and is not yet authenticated.
    LocalGameCenter gameCenter(std::nullopt, directoryOf(kDirectory), QString());
    MainWindow window;
    auto* root = new Screen;
    window.setRootScreen(root);
    HandlerCalls calls;
    gameCenter.setAuthenticateHandler(calls.handler());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !calls.calls.isEmpty(); }));
    ASSERT_EQ(calls.calls, QStringList{"screen"});
    EXPECT_FALSE(gameCenter.isAuthenticated());

    auto* signIn = static_cast<GameCenterSignInScreen*>(calls.screen);
    root->presentScreen(signIn, true);
    EXPECT_EQ(signIn->players().size(), 2);
    // Each player is one row of one line, alias and identifier together.
    auto* list = signIn->findChild<QListWidget*>();
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->count(), 2);
    for (int row = 0; row < list->count(); ++row) {
        QListWidgetItem* item = list->item(row);
        EXPECT_TRUE(item->text().contains(signIn->players()[row].alias)) << item->text().toStdString();
        EXPECT_TRUE(item->text().contains(signIn->players()[row].playerID)) << item->text().toStdString();
        // Each row must be shorter than two lines of the list's font, so the alias and identifier
        // share one line.
        EXPECT_LT(list->visualItemRect(item).height(), 2 * list->fontMetrics().height());
    }
    // An identifier absent from the directory is refused, and the screen stays up.
    EXPECT_FALSE(signIn->choosePlayer("G:4242"));
    EXPECT_TRUE(signIn->choosePlayer("G:1002"));
    EXPECT_EQ(root->presentedScreen(), nullptr) << "the screen closes";
    EXPECT_EQ(calls.calls, (QStringList{"screen", "none"})) << "the handler hears again, now signed in";
    EXPECT_EQ(gameCenter.localPlayer().playerID, "G:1002");
}

TEST(LocalGameCenterTest, WithoutAPlayerAuthenticationSaysHowToChooseOne) {
    // Without a directory error, the message names the command-line options for choosing a player.
    // With one, it carries the error, checked by the file name.
    for (const auto& [directoryError, expected] :
         {std::pair<QString, QString>{QString(), "--player ID --alias NAME"},
          std::pair<QString, QString>{"Cannot read the player directory p.json", "p.json"}}) {
        LocalGameCenter gameCenter(std::nullopt, PlayerDirectory(), directoryError);
        HandlerCalls calls;
        gameCenter.setAuthenticateHandler(calls.handler());
        ASSERT_TRUE(QTest::qWaitFor([&] { return !calls.calls.isEmpty(); }));
        ASSERT_EQ(calls.calls.size(), 1);
        EXPECT_TRUE(calls.calls[0].startsWith("error: ") && calls.calls[0].contains(expected))
            << calls.calls[0].toStdString();
    }
}

TEST(LocalGameCenterTest, LoadsKnownPlayersOnceFromAnyThread) {
    LocalGameCenter gameCenter(Player{"G:1003", "Me", {}}, directoryOf(kDirectory), QString());
    QList<Player> found;
    bool onMainThread = false;
    // The request comes from a plain std::thread that is joined before the wait. The callback must
    // still run on the application's main thread.
    std::thread worker([&] {
        // G:1002 appears twice and G:7 is unknown, yet only Alex and Me come back. G:1003 is known
        // only as the player given at start, not from the directory.
        gameCenter.loadPlayers({"G:1002", "G:7", "G:1002", "G:1003"},
                               [&](const QList<Player>& players, const QString&) {
                                   found = players;
                                   onMainThread = QThread::currentThread() == qApp->thread();
                               });
    });
    worker.join();
    ASSERT_TRUE(QTest::qWaitFor([&] { return !found.isEmpty(); }));
    EXPECT_TRUE(onMainThread);
    ASSERT_EQ(found.size(), 2);
    EXPECT_EQ(found[0].alias, "Alex");
    EXPECT_EQ(found[1].alias, "Me") << "the player given at start is known too";
}

TEST(PlayerDirectoryTest, RejectsDirectoriesItCannotUse) {
    // Each input is refused with an error: empty text, a JSON array, players that are not an
    // array, an entry without playerID, and an entry without alias.
    for (const char* json : {"", "[]", R"({"players": {}})", R"({"players": [{"alias": "x"}]})",
                             R"({"players": [{"playerID": "G:1"}]})"}) {
        PlayerDirectory directory;
        QString error;
        EXPECT_FALSE(PlayerDirectory::parse(json, &directory, &error)) << json;
        EXPECT_FALSE(error.isEmpty());
    }
    PlayerDirectory directory;
    QString error;
    // A missing file fails to load, with an error naming its path.
    EXPECT_FALSE(PlayerDirectory::load("/nonexistent/players.json", &directory, &error));
    EXPECT_TRUE(error.contains("/nonexistent/players.json"));
}

} // namespace
