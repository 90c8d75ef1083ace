/*
 * Tests handleJoinRoom and fillAliasesForUsers against AppFixture's scripted Game Center. Join
 * replies are built from JSON and handed off; each test then waits for the callback and for
 * waitUntilSettled. Checks: one callback per hand-off, on the main thread; one Game Center request
 * per hand-off naming every named user; the room published through the delegate before the
 * callback; aliases from Game Center, or kept from the reply when Game Center fails.
 */
#include "app/JoinHandOff.h"

#include "AppFixture.h"
#include "model/ChatPMServer.h"
#include "model/ChatRoom.h"
#include "model/ChatUser.h"
#include "model/ChatUserInvitations.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>
#include <QThread>
#include <QThreadPool>
#include <memory>

namespace {

// Text that is not a JSON object gives an empty object.
QJsonObject json(const char* text) {
    return QJsonDocument::fromJson(text).object();
}

// A join reply: the signed-in user, a room hosted by G_2000 with its own PocketMine record, and three users:
// the host, G_3000 and one without a name.
QJsonObject joinReply(bool withPmServer, bool withInvitations, bool hostAmongUsers) {
    QJsonObject reply = json(R"({
        "user": {"id": 5, "name": "G_1000", "alias": "Backend Alias"},
        "chat": {"id": 42, "topic": "Castle", "category_id": 2,
                 "host": {"id": 9, "name": "G_2000", "alias": "host before"},
                 "pm_server": {"id": 1, "hostname": "from.chat"}}})");
    QJsonArray users = QJsonDocument::fromJson(R"([
        {"id": 10, "name": "G_3000", "alias": "carol before"},
        {"id": 11, "alias": "nameless"}])")
                           .array();
    if (hostAmongUsers) {
        // Prepended, so the host comes first among the users and first in the identifiers asked
        // for.
        users.prepend(json(R"({"id": 9, "name": "G_2000", "alias": "host before"})"));
    }
    reply.insert("users", users);
    if (withPmServer) {
        // A top-level "pmserver" takes the place of the room's own "pm_server": without it the
        // room keeps "from.chat".
        reply.insert("pmserver", json(R"({"id": 3, "hostname": "pm.example", "version": "0.10"})"));
    }
    if (withInvitations) {
        // Two entries, one without a status; both end up in the room's invitations.
        reply.insert("invitations",
                     QJsonDocument::fromJson(R"([{"id": 1, "status": 0}, {"id": 2}])").array());
    }
    return reply;
}

// Waits until the work a hand-off started is over: its pool task has ended, and what it queued for the main
// thread (Game Center's answer among it) has run before a marker queued after it.
void waitUntilSettled() {
    ASSERT_TRUE(QThreadPool::globalInstance()->waitForDone(15000));
    // Shared with the lambda, so a marker that runs after a timed-out wait still writes to live
    // memory.
    const auto markerRan = std::make_shared<bool>(false);
    QMetaObject::invokeMethod(
        qApp, [markerRan] { *markerRan = true; }, Qt::QueuedConnection);
    ASSERT_TRUE(QTest::qWaitFor([&] { return *markerRan; }, 15000));
}

QStringList aliasesOf(const RecordList<ChatUser>& users) {
    QStringList aliases;
    for (const auto& user : users) {
        aliases.append(user->alias());
    }
    return aliases;
}

struct HandOffCase {
    const char* name;
    bool withPmServer;
    bool withInvitations;
    bool hostAmongUsers;
    bool gameCenterFails;
    QStringList askedFor;
    QStringList userAliases; // of the room's users, in order
    QString hostAlias;
    QString pmServerHost;
    int invitations;
};

using JoinHandOffTest = AppFixture;

TEST_F(JoinHandOffTest, BuildsTheSessionFromTheReplyAndCallsBackOnceOnTheMainThread) {
    gameCenter->addPlayer({"G:2000", "Bob", {}});
    gameCenter->addPlayer({"G:3000", "Carol", {}});
    // The host is asked for twice when it is also among the users, once as user and once as host;
    // the nameless user is never asked for.
    const QList<HandOffCase> cases = {
        {"everything, host among the users",
         true,
         true,
         true,
         false,
         {"G:2000", "G:3000", "G:2000"},
         {"Bob", "Carol", "nameless"},
         "Bob",
         "pm.example",
         2},
        {"no pmserver, no invitations",
         false,
         false,
         true,
         false,
         {"G:2000", "G:3000", "G:2000"},
         {"Bob", "Carol", "nameless"},
         "Bob",
         "from.chat",
         0},
        {"host only as the host",
         true,
         false,
         false,
         false,
         {"G:3000", "G:2000"},
         {"Carol", "nameless"},
         "Bob",
         "pm.example",
         0},
        {"Game Center fails",
         true,
         true,
         true,
         true,
         {"G:2000", "G:3000", "G:2000"},
         {"host before", "carol before", "nameless"},
         "host before",
         "pm.example",
         2},
    };
    for (const HandOffCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Set on every case, so one case's Game Center failure never carries into the next.
        gameCenter->setLoadError(c.gameCenterFails ? "Game Center is offline" : "");
        // The scripted Game Center keeps requests across cases; only the growth from this count is
        // checked.
        const qsizetype requestsBefore = gameCenter->requestedIdentifiers().size();
        int callbacks = 0;
        bool onMainThread = false;
        std::shared_ptr<ChatRoom> roomAtCallback;
        handleJoinRoom(joinReply(c.withPmServer, c.withInvitations, c.hostAmongUsers), [&] {
            ++callbacks;
            onMainThread = QThread::currentThread() == qApp->thread();
            // Read inside the callback, to show the room was already published when it ran.
            roomAtCallback = delegate->currentChatRoom();
        });
        ASSERT_TRUE(QTest::qWaitFor([&] { return callbacks > 0; }));
        waitUntilSettled();
        EXPECT_EQ(callbacks, 1);
        EXPECT_TRUE(onMainThread);

        const QList<QStringList> requests = gameCenter->requestedIdentifiers();
        ASSERT_EQ(requests.size(), requestsBefore + 1);
        EXPECT_EQ(requests.last(), c.askedFor) << "a user without a name is not looked up";

        const std::shared_ptr<ChatRoom> room = delegate->currentChatRoom();
        ASSERT_TRUE(room);
        EXPECT_EQ(room, roomAtCallback) << "published before the callback";
        EXPECT_EQ(room->topic(), "Castle");
        EXPECT_EQ(aliasesOf(room->usersInRoom()), c.userAliases);
        EXPECT_EQ(room->host()->alias(), c.hostAlias);
        ASSERT_TRUE(room->pm_server());
        EXPECT_EQ(room->pm_server()->hostname(), c.pmServerHost);
        EXPECT_EQ(room->userInvitions().size(), c.invitations);
        ASSERT_TRUE(delegate->userLoggedIn());
        // The signed-in user takes AppFixture's local player alias, while its name comes from the
        // reply.
        EXPECT_EQ(delegate->userLoggedIn()->alias(), "Local Hero")
            << "the local player's alias, not the backend's";
        EXPECT_EQ(delegate->userLoggedIn()->name(), "G_1000");
    }
}

TEST_F(JoinHandOffTest, AHostAlsoAmongTheUsersEndsWithTheSameAliasBothTimes) {
    gameCenter->addPlayer({"G:2000", "Bob", {}});
    bool done = false;
    handleJoinRoom(joinReply(false, false, true), [&] { done = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return done; }));
    const std::shared_ptr<ChatRoom> room = delegate->currentChatRoom();
    ASSERT_TRUE(room && room->host());
    ASSERT_FALSE(room->usersInRoom().isEmpty());
    // The host and its entry among the users end with one alias, not one from each look-up.
    EXPECT_EQ(room->usersInRoom()[0]->alias(), room->host()->alias());
}

TEST_F(JoinHandOffTest, FillingAliasesSkipsUsersWithoutNamesAndAlwaysCallsBack) {
    gameCenter->addPlayer({"G:77", "Seven", {}});
    auto named = std::make_shared<ChatUser>();
    named->name.set("G_77");
    named->alias.set("before");
    auto nameless = std::make_shared<ChatUser>();
    nameless->alias.set("keeps");
    bool done = false;
    // The named user appears twice in the list, so its identifier is asked for twice.
    fillAliasesForUsers({named, nameless, named}, [&] { done = true; });
    ASSERT_TRUE(QTest::qWaitFor([&] { return done; }));
    EXPECT_EQ(gameCenter->requestedIdentifiers().last(), (QStringList{"G:77", "G:77"}));
    EXPECT_EQ(named->alias(), "Seven");
    EXPECT_EQ(nameless->alias(), "keeps");

    // No callback given: nothing to call, and nothing breaks.
    fillAliasesForUsers({named}, nullptr);
    // Waits for the pool task and its queued work, so a null callback would surface here, within
    // this test.
    waitUntilSettled();
}

} // namespace
