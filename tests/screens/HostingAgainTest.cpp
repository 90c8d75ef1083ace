// Hosting a saved server again from the side menu, which keeps the lobby's room and its tunnel: the program
// as main starts it, with the fake tunnel provider as the VPN.

#include "RunningProgramFixture.h"
#include "model/ChatUser.h"
#include "platform/ui/TableView.h"
#include "screens/common/ChatTVCell.h"
#include "screens/lobby/ChatVC.h"
#include "screens/menu/SidePanelVC.h"
#include "screens/servers/JoinRoomsVC.h"
#include "screens/servers/MyRoomTVCell.h"
#include "screens/servers/MyRoomsListVC.h"
#include "screens/servers/ServersVC.h"
#include "support/FakeTunnelProvider.h"
#include "vpn/VPNManager.h"

#include <QLabel>
#include <QPushButton>
#include <map>
#include <optional>

namespace {

using testsupport::FakeTunnelProvider;

// Runs the whole program with the fake tunnel provider installed under the bundle identifier
// VPNManager uses; each test calls startProgram itself.
class HostingAgainTest : public RunningProgramFixture {
protected:
    void SetUp() override {
        RunningProgramFixture::SetUp();
        FakeTunnelProvider::setUpFor(VPNManager::providerBundleIdentifier);
        FakeTunnelProvider::script("");
    }

    platform::NavigationController* centre() const {
        // qobject_cast gives null when the centre panel is not a NavigationController.
        return qobject_cast<platform::NavigationController*>(application.home()->centerPanel());
    }

    // Side menu (Ctrl+M) > Servers > Host a Server > the row of the topic, as the user goes; gives the lobby
    // that opens.
    ChatVC* hostFromSideMenu(const QString& topic) {
        QTest::keyClick(application.window().windowHandle(), Qt::Key_M, Qt::ControlModifier);
        EXPECT_TRUE(application.home()->isLeftPanelOpen());
        auto* menu = qobject_cast<SidePanelVC*>(application.home()->leftPanel());
        menu->btnServers()->click();
        auto* servers = qobject_cast<ServersVC*>(centre()->topScreen());
        servers->btnHostUserServer()->click();
        auto* list = qobject_cast<MyRoomsListVC*>(centre()->topScreen());
        // Stays -1 until a row shows the topic. The loop stops at the first match, so when two
        // rows share a topic the upper one is tapped.
        int row = -1;
        // Rows can arrive after the screen appears, so the scan repeats until the topic is listed.
        waitFor([&] {
            for (int shown = 0; row < 0 && shown < list->tvRooms()->numberOfRows(0); ++shown) {
                // Every row is taken to be a MyRoomTVCell.
                const auto* cell = static_cast<MyRoomTVCell*>(list->tvRooms()->cellForRow({0, shown}));
                row = cell->lblTopic()->text() == topic ? shown : -1;
            }
            return row >= 0;
        });
        // Rows can show before loading has ended, so the tap waits for that too.
        waitUntilLoaded(list);
        list->tvRooms()->selectRow({0, row});
        ChatVC* lobby = nullptr;
        // The lobby is not on top right after the tap, so this polls the top screen and keeps the
        // ChatVC once one is there.
        waitFor([&] { return (lobby = qobject_cast<ChatVC*>(centre()->topScreen())) != nullptr; });
        return lobby;
    }

    // Side menu (Ctrl+M) > Servers > Join a Chat > the row of the topic, as a guest goes; gives the lobby
    // that opens.
    ChatVC* joinFromSideMenu(const QString& topic) {
        QTest::keyClick(application.window().windowHandle(), Qt::Key_M, Qt::ControlModifier);
        EXPECT_TRUE(application.home()->isLeftPanelOpen());
        qobject_cast<SidePanelVC*>(application.home()->leftPanel())->btnServers()->click();
        qobject_cast<ServersVC*>(centre()->topScreen())->btnJoinChat()->click();
        auto* chats = qobject_cast<JoinRoomsVC*>(centre()->topScreen());
        int row = -1;
        // The same search as in hostFromSideMenu, this time over the ChatTVCell titles of the join
        // list.
        waitFor([&] {
            for (int shown = 0; row < 0 && shown < chats->tvRooms()->numberOfRows(0); ++shown) {
                const auto* cell = static_cast<ChatTVCell*>(chats->tvRooms()->cellForRow({0, shown}));
                row = cell->txtTitle()->text() == topic ? shown : -1;
            }
            return row >= 0;
        });
        waitUntilLoaded(chats);
        chats->tvRooms()->selectRow({0, row});
        ChatVC* lobby = nullptr;
        waitFor([&] { return (lobby = qobject_cast<ChatVC*>(centre()->topScreen())) != nullptr; });
        return lobby;
    }

    platform::Alert* waitForAlertTitled(const QString& title) {
        platform::Alert* found = nullptr;
        // Scans every alert shown in the window on each poll. When several share the title, the
        // last one presentedIn lists is kept.
        waitFor([&] {
            for (platform::Alert* alert : platform::Alert::presentedIn(&application.window()))
                found = alert->title() == title ? alert : found;
            return found != nullptr;
        });
        return found;
    }
};

// Each case hosts "First world", then hosts the case's world again from the side menu and checks
// the tunnel. It leaves through Back so that the next case begins from the room list.
TEST_F(HostingAgainTest, TheSameRoomHostedAgainAfterTheSideMenuReachesAllSet) {
    struct Case {
        const char* name;
        QString again;
        bool sameTunnel;
    };
    const Case cases[] = {
        {"the same server keeps its tunnel", QStringLiteral("First world"), true},
        {"another server restarts the tunnel for itself", QStringLiteral("Second world"), false},
    };
    startProgram();
    const int me = int(application.delegate().userLoggedIn()->id().toInt());
    // Both worlds are the user's own category 1 rooms. They are keyed by topic so a case can look
    // up the id of the world it hosts again.
    const std::map<QString, int> worlds{{QStringLiteral("First world"), addRoom(me, 1, "First world", 4)},
                                        {QStringLiteral("Second world"), addRoom(me, 1, "Second world", 4)}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ChatVC* first = hostFromSideMenu(QStringLiteral("First world"));
        ASSERT_NE(first, nullptr);
        platform::Alert* firstAllSet = waitForAlertTitled(QStringLiteral("All Set!"));
        ASSERT_NE(firstAllSet, nullptr);
        firstAllSet->tapButton(QStringLiteral("OK"));
        waitUntilLoaded(first);
        // The first hosting must leave a tunnel process running; the second hosting's pid is
        // compared with this one.
        const std::optional<pid_t> tunnel = FakeTunnelProvider::runningPid();
        ASSERT_TRUE(tunnel);

        ChatVC* again = hostFromSideMenu(c.again);
        ASSERT_NE(again, nullptr);
        platform::Alert* allSet = waitForAlertTitled(QStringLiteral("All Set!"));
        // The streamed text is printed when no "All Set!" came.
        ASSERT_NE(allSet, nullptr) << "the lobby still waits on \"Connecting to VPN...\"";
        EXPECT_TRUE(
            allSet->message().contains(QStringLiteral("the \u2018World\u2019 you would like to host")));
        allSet->tapButton(QStringLiteral("OK"));
        waitUntilLoaded(again);
        EXPECT_TRUE(platform::Alert::presentedIn(&application.window()).isEmpty());
        const VPNManager& vpn = *again->vpnManager();
        // The manager's options carry the room id under "chat-identifier", so that entry has to
        // name the world hosted again.
        EXPECT_EQ(vpn.options().value(VPNManager::optionKey("chat-identifier")).toLongLong(),
                  worlds.at(c.again));
        EXPECT_EQ(vpn.manager()->connection().startOptions(), vpn.options())
            << "the tunnel runs for the room on show";
        // For "First world" the pid must be unchanged. For "Second world" a new tunnel must give a
        // different one.
        EXPECT_EQ(FakeTunnelProvider::runningPid() == tunnel, c.sameTunnel);
        // Another room leaves the first as "Back" does: the backend takes the first world offline.
        const int firstWorld = worlds.at(QStringLiteral("First world"));
        // Hosting the same world keeps it online with status 1. Hosting another world takes the
        // first offline, which may land later, hence the wait.
        if (c.sameTunnel)
            EXPECT_EQ(server->rooms().room(firstWorld).at("status"), 1);
        else
            waitFor([&] { return server->rooms().room(firstWorld).at("status") == 0; });

        // Back > Leave still takes the room and its tunnel down.
        again->backBarBtn()->click();
        // Leave has to take the tunnel down and return to the room list. Waiting for both gives
        // the next case a clean start.
        waitForAlertTitled(QStringLiteral("Info"))->tapButton(QStringLiteral("Leave"));
        waitFor([&] { return !FakeTunnelProvider::runningPid(); });
        waitFor([&] { return qobject_cast<MyRoomsListVC*>(centre()->topScreen()) != nullptr; });
    }
}

// A guest in one room who joins another from the side menu leaves the first as "Back" does: the backend
// takes the leave of the first room, and the user is in the second only.
TEST_F(HostingAgainTest, AGuestJoiningAnotherRoomFromTheSideMenuLeavesTheFirst) {
    startProgram();
    const int me = int(application.delegate().userLoggedIn()->id().toInt());
    // Two category 3 chats of two other hosts; the user owns neither.
    const int first = addRoom(addHost(QStringLiteral("Alice")), 3, "Alice's talk", 4);
    const int second = addRoom(addHost(QStringLiteral("Bob")), 3, "Bob's talk", 4);

    ChatVC* lobby = joinFromSideMenu(QStringLiteral("Alice's talk"));
    ASSERT_NE(lobby, nullptr);
    waitUntilLoaded(lobby);
    // The first join must be on the backend before leaves are counted.
    waitFor([&] { return server->rooms().isInRoom(first, me); });
    // The count before the second join, so exactly one new leave is expected.
    const std::size_t leaves = requestsFor("leave").size();

    ChatVC* other = joinFromSideMenu(QStringLiteral("Bob's talk"));
    ASSERT_NE(other, nullptr);
    waitUntilLoaded(other);
    waitFor([&] { return requestsFor("leave").size() == leaves + 1; });
    // That one new leave must name the first room.
    EXPECT_EQ(requestsFor("leave").back().fields.at("chat_id"), std::to_string(first));
    EXPECT_FALSE(server->rooms().isInRoom(first, me));
    EXPECT_TRUE(server->rooms().isInRoom(second, me));
}

} // namespace
