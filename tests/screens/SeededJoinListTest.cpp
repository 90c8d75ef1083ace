#include "OwnAccountSession.h"
#include "ScreensFixture.h"
#include "model/ChatRoom.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/TableView.h"
#include "screens/lobby/ChatVC.h"
#include "screens/servers/JoinServersVC.h"
#include "screens/servers/ServerTVCell.h"
#include "vpn/MCPECommsHandler.h"

#include <QLabel>
#include <QPushButton>

// The first thing a newcomer does on a local run: join a server from the list the example seed fills.
class SeededJoinListTest : public ScreensFixture {
protected:
    static void SetUpTestSuite() {
        ScreensFixture::SetUpTestSuite();
        seedExample();
    }

    static ServerTVCell* row(JoinServersVC* servers, int index) {
        return static_cast<ServerTVCell*>(servers->tvRooms()->cellForRow({0, index}));
    }
};

TEST_F(SeededJoinListTest, ASeededServerIsOfflineUntilItsHostOpensItThenTheJoinReachesTheLobby) {
    OwnAccountSession session(keychainStore);
    session.signUp("G_7001");
    MCPECommsHandler::sharedInstance().setMode(MCPECommsHandler::idle);
    JoinServersVC* servers = show<JoinServersVC>(JoinServersVC::storyboardID, [](JoinServersVC& screen) {
        screen.setServerType(JoinServersVC::userServer);
    });
    waitUntilLoaded(servers);
    ASSERT_EQ(servers->tvRooms()->numberOfRows(0), 1);
    EXPECT_EQ(row(servers, 0)->txtTitle()->text(), QStringLiteral("Castle build"));
    EXPECT_EQ(row(servers, 0)->icoOnline()->imageName(), QStringLiteral("icon_offline.png"));

    // Nobody hosts it yet: the join is refused as offline, and the screen stays.
    servers->tvRooms()->selectRow({0, 0});
    platform::Alert* alert = waitForAlert();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->title(), QStringLiteral("ERROR"));
    EXPECT_EQ(alert->message(), QStringLiteral("You can't join to this host because it is offline now!"));
    waitUntilLoaded(servers);
    EXPECT_EQ(navigation->topScreen(), servers);
    EXPECT_EQ(MCPECommsHandler::sharedInstance().mode(), MCPECommsHandler::idle);
    alert->tapButtonAtIndex(0);

    // Its host opens it: the list shows it online and the same tap reaches the lobby.
    const auto room = servers->chatRooms().at(0);
    server->rooms().createHub(server->accounts().userIdByName("G_1001"), room->hub_id().toStdString(),
                              room->id().toInt(), {true, 1});
    servers->btnAll()->click();
    waitUntilLoaded(servers);
    EXPECT_EQ(row(servers, 0)->icoOnline()->imageName(), QStringLiteral("icon_online.png"));
    servers->tvRooms()->selectRow({0, 0});
    waitFor([&] { return navigation->topScreen() != servers; });
    EXPECT_NE(qobject_cast<ChatVC*>(navigation->topScreen()), nullptr);
    EXPECT_EQ(MCPECommsHandler::sharedInstance().mode(), MCPECommsHandler::joining);
    waitUntilLoaded(servers);
}
