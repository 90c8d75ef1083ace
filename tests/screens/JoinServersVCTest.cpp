/*
 * Tests the user-hosted server list against the devserver: the fixture adds each host's room in
 * category 1, opens the screen set to user servers and reads back the topics of the table's cells.
 * The tests cover four cases: a tap refused while signed out, each tab's list request and rows, a
 * search that survives a reload, and a join that first fails and then goes through the room's hub.
 * The session is built after the base set-up and dropped only after the base tear-down has run.
 */
#include "screens/servers/JoinServersVC.h"

#include "OwnAccountSession.h"
#include "ScreensFixture.h"
#include "model/ChatRoom.h"
#include "platform/ui/RefreshControl.h"
#include "platform/ui/SearchBar.h"
#include "platform/ui/TableView.h"
#include "screens/lobby/ChatVC.h"
#include "screens/servers/ServerTVCell.h"
#include "vpn/MCPECommsHandler.h"

#include <QLabel>
#include <QPushButton>
#include <QWheelEvent>

// The user-hosted servers: tabs, search and the join through the room's hub.
class JoinServersVCTest : public ScreensFixture {
protected:
    void SetUp() override {
        ScreensFixture::SetUp();
        // Built from the fixture's keychainStore, so it can only be made once the base SetUp has
        // run.
        session = std::make_unique<OwnAccountSession>(keychainStore);
    }

    void TearDown() override {
        ScreensFixture::TearDown();
        session.reset();
    }

    // An open game server of the host; gives its identifier.
    int addServer(int host, const std::string& topic, bool isPublic = true, bool survival = false) {
        devserver::RoomStore::Settings settings = hostedChat(topic, 4);
        // Category 1 is fixed here, so every list request the tabs send carries cat_id "1".
        settings.categoryId = 1;
        settings.isPublic = isPublic;
        settings.survival = survival;
        // The create call answers with JSON whose "id" is the new room's identifier; the (host,
        // room) pair is also kept in the fixture's rooms.
        const int room = server->rooms().create(host, settings, {}).at("id");
        rooms.emplace_back(host, room);
        return room;
    }

    JoinServersVC* showServers() {
        // The server type is set in the prepare callback, before the screen is shown, so its first
        // load is already for user servers.
        JoinServersVC* servers = show<JoinServersVC>(JoinServersVC::storyboardID, [](JoinServersVC& screen) {
            screen.setServerType(JoinServersVC::userServer);
        });
        waitUntilLoaded(servers);
        return servers;
    }

    static QStringList topicsShown(JoinServersVC* servers) {
        QStringList topics;
        platform::TableView* table = servers->tvRooms();
        for (int row = 0; row < table->numberOfRows(0); ++row) {
            // Reads only section 0 and casts every row to ServerTVCell, so it relies on each row
            // there using that cell.
            topics.append(static_cast<ServerTVCell*>(table->cellForRow({0, row}))->txtTitle()->text());
        }
        return topics;
    }

    std::unique_ptr<OwnAccountSession> session;
};

TEST_F(JoinServersVCTest, WithoutASignedInAccountATapIsRefusedBeforeAnyRequest) {
    // Only the shared client is signed in here; the AuthenticationManager account stays signed
    // out, which is the case the screen refuses.
    ASSERT_FALSE(AuthenticationManager::sharedInstance().isAuthenticated());
    signInSharedClient();
    addServer(addHost(QStringLiteral("Alice")), "Castle", true);
    JoinServersVC* servers = showServers();
    ASSERT_EQ(servers->tvRooms()->numberOfRows(0), 1);

    servers->tvRooms()->selectRow({0, 0});
    ASSERT_EQ(alerts().size(), 1);
    EXPECT_EQ(alerts()[0]->title(), QStringLiteral("Error"));
    EXPECT_EQ(
        alerts()[0]->message(),
        QStringLiteral("Unable to join to the host. You should be logged in to Game Center. Otherwise you "
                       "won't be able to join to hosts."));
    // The refusal comes before any network call, so no joinHub request reaches the devserver.
    EXPECT_TRUE(requestsFor("joinHub").empty());
}

TEST_F(JoinServersVCTest, TheTabsListPublicInvitedAndFriendsServersOfTheGameType) {
    const int me = signInSharedClient();
    const int alice = addHost(QStringLiteral("Alice"));
    const int bob = addHost(QStringLiteral("Bob"));
    const int carol = addHost(QStringLiteral("Carol"));
    addServer(alice, "Open world", true);
    // Bob's private room is reachable only through this invitation to the signed-in user.
    server->friends().invite(bob, addServer(bob, "Invited world", false), {me});
    // Carol's room is private but survival, and it is listed once she is a friend through the add
    // and accept below.
    addServer(carol, "Carol's world", false, true);
    // Dave's private room has neither an invitation nor a friendship, so no tab ever lists it.
    addServer(addHost(QStringLiteral("Dave")), "Stranger's world", false);
    server->friends().add(me, 0, nlohmann::json::array({carol}));
    server->friends().respond(carol, me, true);

    JoinServersVC* servers = showServers();
    EXPECT_EQ(servers->title(), QStringLiteral("Join Server"));
    EXPECT_EQ(topicsShown(servers), QStringList{QStringLiteral("Open world")});
    EXPECT_EQ(static_cast<ServerTVCell*>(servers->tvRooms()->cellForRow({0, 0}))->txtOwner()->text(),
              QStringLiteral("Hosted By Alice"));
    EXPECT_EQ(servers->viewHeader()->height(), 53);

    const QColor green(114, 178, 73);
    struct Tab {
        QPushButton* button;
        const char* gameType;
        const char* privacy;
        QStringList topics;
    };
    // Game type (All, Survival, Creative) and privacy (Public, Private, Friends) are two separate
    // choices, and a click changes only its own. For example, after Friends sets privacy 2,
    // Creative sends chat_type 2 with privacy 2 and lists nothing. Survival then sends 1 and 2 and
    // lists Carol's world. Public sends 1 and 0, and Open world is not survival, so the list is
    // empty.
    for (const Tab& tab : {Tab{servers->btnPrivate(), "0", "1", {QStringLiteral("Invited world")}},
                           Tab{servers->btnFriends(), "0", "2", {QStringLiteral("Carol's world")}},
                           Tab{servers->btnCreative(), "2", "2", {}},
                           Tab{servers->btnSurvival(), "1", "2", {QStringLiteral("Carol's world")}},
                           Tab{servers->btnPublic(), "1", "0", {}},
                           Tab{servers->btnAll(), "0", "0", {QStringLiteral("Open world")}}}) {
        SCOPED_TRACE(tab.button->text().toStdString());
        tab.button->click();
        waitUntilLoaded(servers);
        const devserver::ApiRequest request = requestsFor("list").back();
        EXPECT_EQ(request.fields.at("cat_id"), "1");
        EXPECT_EQ(request.fields.at("chat_type"), tab.gameType);
        EXPECT_EQ(request.fields.at("privacy"), tab.privacy);
        EXPECT_EQ(topicsShown(servers), tab.topics);
        // The tab just clicked is drawn green; the loop checks this right after each click.
        EXPECT_EQ(tab.button->palette().color(QPalette::Button), green);
    }
    // After the last two clicks the screen is left on All and Public, so the other four buttons go
    // back to transparent.
    EXPECT_TRUE(servers->isAll() && servers->isPublic());
    EXPECT_FALSE(servers->isSurvival() || servers->isCreative() || servers->isPrivate() ||
                 servers->isFriends());
    for (QPushButton* unselected :
         {servers->btnSurvival(), servers->btnCreative(), servers->btnPrivate(), servers->btnFriends()}) {
        EXPECT_EQ(unselected->palette().color(QPalette::Button), QColor(Qt::transparent));
    }
}

TEST_F(JoinServersVCTest, ASearchFollowsARefreshAndClearingItShowsTheListWithoutAReload) {
    signInSharedClient();
    const int alice = addHost(QStringLiteral("Alice"));
    addServer(alice, "Redstone farm");
    addServer(alice, "Sky castle");
    JoinServersVC* servers = showServers();
    EXPECT_FALSE(servers->searchBar()->isVisibleTo(servers));

    // barBtnNewRoom on this screen shows the search bar, which starts out hidden.
    servers->barBtnNewRoom()->click();
    EXPECT_TRUE(servers->searchBar()->isVisibleTo(servers));
    // The match ignores case: "RED" finds "Redstone farm" but not "Sky castle".
    servers->searchBar()->setText(QStringLiteral("RED"));
    EXPECT_EQ(topicsShown(servers), QStringList{QStringLiteral("Redstone farm")});

    // This server exists only on the backend until the list is loaded again.
    addServer(alice, "Red river");
    // A wheel turn up at the top of the list pulls it down.
    QWheelEvent wheel(QPointF(10, 10), QPointF(10, 10), QPoint(), QPoint(0, 120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(servers->tvRooms()->viewport(), &wheel);
    EXPECT_FALSE(servers->refreshControl()->isRefreshing());
    waitUntilLoaded(servers);
    // The reload brings three rooms, and the search text still in the bar is applied to them at
    // once, so two rooms match.
    EXPECT_EQ(servers->chatRooms().size(), 3);
    // The search goes on in the list as loaded now.
    EXPECT_EQ(topicsShown(servers),
              (QStringList{QStringLiteral("Redstone farm"), QStringLiteral("Red river")}));

    const std::size_t loads = requestsFor("list").size();
    servers->searchBar()->setText(QString());
    // An empty search text leaves no search results at all, not an empty set, so the whole loaded
    // list is shown.
    EXPECT_FALSE(servers->searchResults().has_value());
    EXPECT_EQ(topicsShown(servers).size(), 3);
    // Showing the full list again reuses the rooms already loaded and sends no new list request.
    EXPECT_EQ(requestsFor("list").size(), loads);

    servers->searchBar()->setText(QStringLiteral("sky"));
    // Cancel both hides the bar and drops the "sky" filter, so all three rooms show again.
    servers->searchBar()->tapCancel();
    EXPECT_FALSE(servers->searchBar()->isVisibleTo(servers));
    EXPECT_FALSE(servers->searchResults().has_value());
    EXPECT_EQ(topicsShown(servers).size(), 3);
}

TEST_F(JoinServersVCTest, AFailedJoinLeavesTheModeAndAJoinThroughTheHubOpensTheLobby) {
    // This test signs up through the session, so it has a signed-in account, unlike the first
    // test.
    session->signUp(freshName());
    const int alice = addHost(QStringLiteral("Alice"));
    const int room = addServer(alice, "Hub world");
    JoinServersVC* servers = showServers();
    ASSERT_EQ(servers->chatRooms().size(), 1);
    MCPECommsHandler::sharedInstance().setMode(MCPECommsHandler::hosting);

    // The host has not opened its hub yet.
    servers->tvRooms()->selectRow({0, 0});
    platform::Alert* alert = waitForAlert();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->title(), QStringLiteral("ERROR"));
    EXPECT_EQ(alert->message(), QString::fromLatin1(devserver::RoomStore::offlineText));
    waitUntilLoaded(servers);
    EXPECT_EQ(navigation->topScreen(), servers);
    // The failed join leaves the screen on top and leaves the communications mode at hosting, as
    // it was set just before.
    EXPECT_EQ(MCPECommsHandler::sharedInstance().mode(), MCPECommsHandler::hosting);
    alert->tapButtonAtIndex(0);

    const QString hubId = servers->chatRooms().at(0)->hub_id();
    // The hub is made under the hub_id the listed room carries, which is the sID the join then
    // sends.
    server->rooms().createHub(alice, hubId.toStdString(), room, {true, 1});
    servers->tvRooms()->selectRow({0, 0});
    waitFor([&] { return navigation->topScreen() != servers; });
    const devserver::ApiRequest request = requestsFor("joinHub").back();
    EXPECT_EQ(request.fields.at("sID"), hubId.toStdString());
    EXPECT_EQ(request.fields.at("chat_id"), std::to_string(room));
    EXPECT_FALSE(request.fields.at("pID").empty());
    // Only the join that goes through switches the mode from hosting to joining and opens the
    // lobby with this room as the current room.
    EXPECT_EQ(MCPECommsHandler::sharedInstance().mode(), MCPECommsHandler::joining);
    EXPECT_NE(qobject_cast<ChatVC*>(navigation->topScreen()), nullptr);
    ASSERT_TRUE(delegate->currentChatRoom());
    EXPECT_EQ(delegate->currentChatRoom()->topic(), QStringLiteral("Hub world"));
    waitUntilLoaded(servers);
}
