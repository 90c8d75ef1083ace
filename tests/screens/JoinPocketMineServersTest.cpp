/*
 * Tests of JoinServersVC in its hosted-server mode against the fake backend. SetUp adds an
 * OwnAccountSession over the in-memory keychain, and TearDown removes the Wi-Fi override that
 * setWifi writes to user defaults, so no test inherits another's setting. showPocketMine picks the
 * hosted type in show's setup callback and waits for the first load, and shown collects one label
 * per row through a member-function pointer. The first test covers labels, game-type tabs and a
 * failed reload; the second walks a tap off Wi-Fi, one the backend refuses, and one that joins.
 */
#include "OwnAccountSession.h"
#include "ScreensFixture.h"
#include "backend/Utils.h"
#include "model/ChatPMServer.h"
#include "model/ChatRoom.h"
#include "model/ChatUser.h"
#include "platform/UserDefaults.h"
#include "platform/ui/TableView.h"
#include "screens/lobby/EditRoomVC.h"
#include "screens/servers/HostedTVCell.h"
#include "screens/servers/JoinServersVC.h"
#include "vpn/MCPECommsHandler.h"

#include <QLabel>
#include <QPushButton>

// The PocketMine variant of the join list: no privacy, the game type filtered here, and joins over Wi-Fi
// only.
class JoinPocketMineServersTest : public ScreensFixture {
protected:
    void SetUp() override {
        ScreensFixture::SetUp();
        session = std::make_unique<OwnAccountSession>(keychainStore);
    }

    void TearDown() override {
        platform::UserDefaults::standard().remove(QLatin1String(Utils::kWifiOverrideKey));
        ScreensFixture::TearDown();
        session.reset();
    }

    JoinServersVC* showPocketMine() {
        JoinServersVC* servers = show<JoinServersVC>(JoinServersVC::storyboardID, [](JoinServersVC& screen) {
            screen.setServerType(JoinServersVC::hostedServer);
        });
        waitUntilLoaded(servers);
        return servers;
    }

    // label names a const getter such as &HostedTVCell::lblUsers; rows are read from section 0 in
    // table order, each taken to be a HostedTVCell.
    static QStringList shown(JoinServersVC* servers, QLabel* (HostedTVCell::*label)() const) {
        QStringList texts;
        platform::TableView* table = servers->tvRooms();
        for (int row = 0; row < table->numberOfRows(0); ++row) {
            texts.append((static_cast<HostedTVCell*>(table->cellForRow({0, row}))->*label)()->text());
        }
        return texts;
    }

    // The tests switch the screen's view of the connection through this stored override rather
    // than through any network.
    static void setWifi(bool wifi) {
        platform::UserDefaults::standard().setValue(QLatin1String(Utils::kWifiOverrideKey), wifi);
    }

    std::unique_ptr<OwnAccountSession> session;
};

TEST_F(JoinPocketMineServersTest, PrivacyTabsAreHiddenAndTheGameTypeFiltersHere) {
    signInSharedClient();
    // Two servers: the second has no server name and no version, and its survival flag of 0 puts
    // it under the creative tab.
    server->setCannedReply("/chatserver/apis/pmservers.php", 200,
                           R"({"success": true, "error": null, "data": [
        {"id": 7, "desc": "Hills", "slots": 20, "slots_filled": 3, "survival": 1,
         "pm_server": {"id": 7, "hostname": "pmhost", "hostip": "10.1.2.3", "hostport": "19132",
                       "server_name": "Hill Top", "version": "0.10.5"}},
        {"id": 8, "desc": "Flat", "slots": 5, "slots_filled": 0, "survival": 0,
         "pm_server": {"id": 8, "hostname": "localhost", "hostip": "localhost", "hostport": "19133"}}]})");
    JoinServersVC* servers = showPocketMine();
    EXPECT_EQ(servers->title(), QStringLiteral("Join Pocketmine"));
    for (QPushButton* privacy : {servers->btnPublic(), servers->btnPrivate(), servers->btnFriends()}) {
        EXPECT_FALSE(privacy->isVisibleTo(servers));
    }
    EXPECT_TRUE(servers->btnSurvival()->isVisibleTo(servers));
    // A server without a name shows its host name, one without a version "Unknown".
    EXPECT_EQ(shown(servers, &HostedTVCell::txtTitle), (QStringList{"Hill Top", "localhost"}));
    EXPECT_EQ(shown(servers, &HostedTVCell::lblVersion),
              (QStringList{"Version: 0.10.5", "Version: Unknown"}));
    // Users read as filled slots over total slots, so 3 of 20 gives "3/20".
    EXPECT_EQ(shown(servers, &HostedTVCell::lblUsers), (QStringList{"3/20", "0/5"}));

    struct Tab {
        QPushButton* button;
        QStringList titles;
    };
    // The friends button follows the survival tab and still shows only Hill Top, so it leaves the
    // game-type filter in place.
    for (const Tab& tab :
         {Tab{servers->btnSurvival(), {"Hill Top"}}, Tab{servers->btnFriends(), {"Hill Top"}},
          Tab{servers->btnCreative(), {"localhost"}}, Tab{servers->btnAll(), {"Hill Top", "localhost"}}}) {
        SCOPED_TRACE(tab.button->text().toStdString());
        tab.button->click();
        waitUntilLoaded(servers);
        EXPECT_EQ(shown(servers, &HostedTVCell::txtTitle), tab.titles);
    }
    // One fetch from showing the screen plus one for each of the four tab clicks.
    EXPECT_EQ(requestsFor("getpmservers").size(), 5u);

    // A failed reload keeps the list and says nothing.
    server->setCannedReply("/chatserver/apis/pmservers.php", 200,
                           R"({"success": false, "data": null, "error": "Maintenance"})");
    // The last tab was All, so the kept list holds both servers.
    servers->refreshTable();
    waitUntilLoaded(servers);
    EXPECT_EQ(requestsFor("getpmservers").size(), 6u);
    EXPECT_EQ(shown(servers, &HostedTVCell::txtTitle), (QStringList{"Hill Top", "localhost"}));
    EXPECT_TRUE(alerts().isEmpty());
}

TEST_F(JoinPocketMineServersTest, OffWifiATapNeverReachesTheBackendAndOnWifiItOpensTheServersHub) {
    const std::string name = freshName();
    session->signUp(name);
    auto user = std::make_shared<ChatUser>();
    user->name.set(QString::fromStdString(name));
    delegate->setUserLoggedIn(user);
    JoinServersVC* servers = showPocketMine();
    ASSERT_EQ(servers->chatRooms().size(), 2);
    // No canned reply here, so the list is the fake backend's own; its first room is the one
    // tapped throughout.
    const std::shared_ptr<ChatRoom> pmhost = servers->chatRooms().at(0);
    ASSERT_EQ(pmhost->pm_server()->hostname(), QStringLiteral("pmhost"));
    // The rooms' hubs are named after the signed-in user.
    EXPECT_EQ(pmhost->host(), user);
    // Starting from idle tells a refused join, which leaves the mode alone, from a completed one,
    // which switches it to joining.
    MCPECommsHandler::sharedInstance().setMode(MCPECommsHandler::idle);

    setWifi(false);
    servers->tvRooms()->selectRow({0, 0});
    ASSERT_EQ(alerts().size(), 1);
    EXPECT_EQ(alerts()[0]->title(), QStringLiteral("Error"));
    EXPECT_EQ(alerts()[0]->message(),
              QStringLiteral("Sorry, Pocketmine servers are only supported over WIFI connections."));
    alerts()[0]->tapButtonAtIndex(0);
    waitUntilLoaded(servers);
    EXPECT_TRUE(requestsFor("createPMHub").empty());

    setWifi(true);
    // A hub the backend refuses says why; the list stays and the mode is left alone.
    server->setCannedReply(
        "/chatserver/apis/chats.php", 200,
        R"({"success": true, "data": "{\"success\": false, \"error\": \"Server full\"}"})");
    servers->tvRooms()->selectRow({0, 0});
    answerAlert(QStringLiteral("ERROR"), QStringLiteral("Server full"));
    waitUntilLoaded(servers);
    EXPECT_EQ(navigation->topScreen(), servers);
    EXPECT_EQ(MCPECommsHandler::sharedInstance().mode(), MCPECommsHandler::idle);
    // With the canned reply gone, the next tap reaches the fake backend's own hub handler.
    server->clearCannedReplies();

    servers->tvRooms()->selectRow({0, 0});
    waitFor([&] { return navigation->topScreen() != servers; });
    EXPECT_EQ(MCPECommsHandler::sharedInstance().mode(), MCPECommsHandler::joining);
    waitUntilLoaded(servers);
    const devserver::ApiRequest request = requestsFor("createPMHub").back();
    // The hub id sent is the one stored on the room and starts with the user's name and an
    // underscore; server id, address and port come from the room's PocketMine record 7.
    EXPECT_EQ(request.fields.at("sID"), pmhost->hub_id().toStdString());
    EXPECT_EQ(request.fields.at("sID").rfind(name + "_", 0), 0u);
    EXPECT_EQ(request.fields.at("pmserver_id"), "7");
    EXPECT_EQ(request.fields.at("PMIP"), "10.1.2.3");
    EXPECT_EQ(request.fields.at("PMPort"), "19132");
    ASSERT_TRUE(delegate->currentChatRoom());
    ASSERT_TRUE(delegate->currentChatRoom()->pm_server());
    EXPECT_EQ(delegate->currentChatRoom()->pm_server()->hostname(), QStringLiteral("pmhost"));
    // The in-room screen shows the room the hand-off made current.
    auto* inRoom = qobject_cast<EditRoomVC*>(navigation->topScreen());
    ASSERT_NE(inRoom, nullptr);
    EXPECT_EQ(inRoom->currentRoom(), delegate->currentChatRoom());
}
