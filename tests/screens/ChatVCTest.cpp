/*
 * Tests for the lobby screen, each built on the fixture's fake server and scripted players. A test
 * makes a room with hostedRoom, opens its lobby with openLobby or openSettledLobby, then acts
 * through the screen's buttons, its alerts, the other player's lobby or the fake tunnel provider.
 * It checks the navigation stack, ChatController's state, the VPN manager's options and what the
 * server recorded. Cases run in a loop inside one fixture, so alerts are dismissed before the next
 * case, and a case that removes the tunnel provider sets it up again.
 */
#include "screens/lobby/ChatVC.h"

#include "LobbyScreenFixture.h"
#include "backend/SharedKeychain.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/TableView.h"
#include "screens/lobby/EditRoomVC.h"
#include "screens/lobby/MessageTVCell.h"
#include "screens/people/BanListVC.h"
#include "screens/people/UsersListVC.h"
#include "screens/rooms/RoomEditVC.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <csignal>

namespace {

using platform::tunnel::TunnelStatus;

using ChatVCTest = LobbyScreenFixture;

// Opening Alice's room starts the lobby with her as host and as a known peer. The user's own
// session is never listed as a peer. vpnManager stays null and the comms handler stays idle.
TEST_F(ChatVCTest, AChatStartsTheLobbyWithTheRoomsPeersAndHostAndNeverTouchesTheVPN) {
    Player& alice = addPlayer(QStringLiteral("Alice"));
    const int room = hostedRoom(alice.id, 3, "Redstone talk");
    ChatVC* chat = openLobby(room);

    ChatController& lobby = ChatController::getInstance();
    EXPECT_TRUE(lobby.communicationStarted());
    EXPECT_EQ(lobby.roomHostSessionID(), alice.session());
    EXPECT_TRUE(lobby.peerConnectionManager()->findPeerById(alice.session()).has_value());
    EXPECT_FALSE(lobby.peerConnectionManager()->findPeerById(lobby.clientSessionID()).has_value());
    // Alice's scripted lobby records the join announcement, which carries the user's display name
    // "Local Hero".
    waitFor([&] { return !alice.recorder->ofType(ChatController::Join).empty(); });
    EXPECT_EQ(alice.recorder->ofType(ChatController::Join)[0]->message(),
              QStringLiteral("A new user Local Hero joined"));
    // Waits for Alice's confirmation first, so that the checks below see the lobby after the
    // handshake.
    waitUntilConfirmed(alice);

    QStringList titles;
    for (const QLabel* label : chat->navigationItem()->titleView()->findChildren<QLabel*>())
        titles.append(label->text());
    // The title view holds two labels: the room's topic, then its status, in that order.
    EXPECT_EQ(titles, (QStringList{QStringLiteral("Redstone talk"), QStringLiteral("online")}));
    // The system back button is hidden, and the left slot holds the screen's own Back button
    // instead.
    EXPECT_TRUE(chat->navigationItem()->hidesBackButton());
    EXPECT_EQ(chat->navigationItem()->leftItem(), chat->backBarBtn());
    EXPECT_EQ(chat->backBarBtn()->text(), QStringLiteral("Back"));
    EXPECT_EQ(chat->navigationItem()->rightItem(), chat->barBtnEditRoom());
    // Alice's answer to the join is shown as hers.
    waitFor([&] { return chat->tvMessages()->numberOfRows(0) == 1; });
    // Alice's reply arrives asynchronously, so the row count is polled first; only then are the
    // rows compared with their cell identifiers.
    EXPECT_EQ(rowsShown(chat), (std::vector<std::pair<QString, QString>>{
                                   {MessageTVCell::inMessageIdentifier, "Alice is online at the moment"}}));
    EXPECT_EQ(chat->vpnManager(), nullptr);
    EXPECT_EQ(MCPECommsHandler::sharedInstance().mode(), MCPECommsHandler::idle);
    // Alerts are only counted once the screen has loaded, so an alert raised late by loading is
    // not missed.
    waitUntilLoaded(chat);
    EXPECT_TRUE(alerts().isEmpty());

    // The settings button opens the settings of the session's current room.
    chat->barBtnEditRoom()->click();
    // qobject_cast yields null when the top screen is of another type, so the ASSERT stops before
    // that pointer is used.
    auto* settings = qobject_cast<EditRoomVC*>(navigation->topScreen());
    ASSERT_NE(settings, nullptr);
    EXPECT_EQ(settings->currentRoom(), delegate->currentChatRoom());
}

// A press on the room's name in the bar, as the window delivers it, opens the room form of the current room
// for its host and for a guest alike; the form's users button leads on to the room's users.
TEST_F(ChatVCTest, TheRoomsTitleOpensTheRoomFormOfTheCurrentRoomAndItsUsers) {
    Player& alice = addPlayer(QStringLiteral("Alice"));
    // Runs once with the user as host and Alice joined as guest, and once with the roles swapped.
    for (const bool hosted : {true, false}) {
        SCOPED_TRACE(hosted ? "the host" : "a guest");
        const int room = hostedRoom(hosted ? me : alice.id, 3, "Redstone talk");
        server->rooms().join(alice.id, room, {});
        ChatVC* chat = openSettledLobby(room, alice);

        QWidget* title = chat->navigationItem()->titleView();
        ASSERT_NE(title, nullptr);
        auto* topic = title->findChild<QLabel*>();
        ASSERT_NE(topic, nullptr);
        // The click goes to the window handle at the label's centre, mapped into window
        // coordinates. It therefore takes the same route as a real press instead of being sent to
        // the label directly.
        QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {},
                          topic->mapTo(window.get(), topic->rect().center()));
        auto* form = qobject_cast<RoomEditVC*>(navigation->topScreen());
        ASSERT_NE(form, nullptr);
        EXPECT_EQ(form->currentRoom(), delegate->currentChatRoom());
        EXPECT_EQ(form->txtRoomTopic()->text(), QStringLiteral("Redstone talk"));
        // The close button is hidden and the topic is read-only for a guest. The host gets both.
        EXPECT_EQ(form->btnCloseRoom()->isHidden(), !hosted);
        EXPECT_EQ(form->txtRoomTopic()->isEnabled(), hosted);

        waitFor([&] { return form->btnUsers()->isEnabled(); });
        // "2 users" counts the user and Alice.
        EXPECT_EQ(form->btnUsers()->text(), QStringLiteral("2 users"));
        QTest::mouseClick(form->btnUsers(), Qt::LeftButton);
        auto* users = qobject_cast<UsersListVC*>(navigation->topScreen());
        ASSERT_NE(users, nullptr);
        EXPECT_EQ(users->currentChatRoom(), form->currentRoom());
        EXPECT_EQ(users->currentUsers().size(), 2);
    }
}

TEST_F(ChatVCTest, GameRoomsBringUpTheVPNAndSayHowToReachTheGame) {
    struct Case {
        const char* name;
        int category;
        bool bot, hosted, wifi;
        qint64 port;
        QString instruction;
    };
    // In the bot's room without Wi-Fi, the VPN's source port is 19120 while the instruction still
    // names 19132.
    const Case cases[] = {
        {"a guest without Wi-Fi", 1, false, false, false, 19132,
         QStringLiteral("add an External Server with Server Address: 192.168.176.10 Port: 19132")},
        {"a guest of a bot's room on Wi-Fi", 2, true, false, true, 19120,
         QStringLiteral("select the \u2018Friends\u2019 tab and select \u2018Veltrano\u2019 from the list")},
        {"a bot's room without Wi-Fi still names the game's port", 1, true, false, false, 19120,
         QStringLiteral("Port: 19132 (You only need to do this once)")},
        {"the host on Wi-Fi", 1, false, true, true, 19132,
         QStringLiteral("select the \u2018World\u2019 you would like to host")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setWifi(c.wifi);
        // Each case gets a fresh host and room, so nothing carries over from the case before.
        const int host = c.hosted ? me : addHost(QStringLiteral("Alice"));
        const int room = hostedRoom(host, c.category, "World");
        // The join paths set the mode before the lobby opens; a host's lobby makes the audio session active.
        MCPECommsHandler::sharedInstance().setMode(c.hosted ? MCPECommsHandler::hosting
                                                            : MCPECommsHandler::joining);
        // The audio session is reset to inactive, so the check after opening shows whether this
        // lobby turned it on.
        platform::AudioSession::sharedInstance().setActive(false);
        // The callback edits the server's reply for the room before the lobby reads it, setting
        // the bot flag for the case.
        ChatVC* chat = openLobby(room, [&](nlohmann::json& reply) { reply["chat"]["bot"] = c.bot ? 1 : 0; });
        EXPECT_EQ(platform::AudioSession::sharedInstance().isActive(), c.hosted);

        platform::Alert* alert = waitForAlertTitled(QStringLiteral("All Set!"));
        EXPECT_TRUE(alert->message().contains(c.instruction)) << alert->message().toStdString();
        ASSERT_NE(chat->vpnManager(), nullptr);
        const QVariantMap options = chat->vpnManager()->options();
        // These options are what the screen handed the VPN manager, read back through the
        // manager's own option keys.
        EXPECT_EQ(options.value(VPNManager::optionKey("source-port")).toLongLong(), c.port);
        EXPECT_EQ(options.value(VPNManager::optionKey("source-address")).toString(), ChatVC::gameAddress);
        EXPECT_EQ(options.value(VPNManager::optionKey("chat-identifier")).toLongLong(), room);
        EXPECT_EQ(options.value(VPNManager::optionKey("server-type")).toLongLong(), 0);
        // The chat screen is the VPN manager's delegate, which is how tunnel events reach the
        // lobby.
        EXPECT_EQ(chat->vpnManager()->delegate(), chat);
        alert->tapButton(QStringLiteral("OK"));
        waitUntilLoaded(chat);
        EXPECT_TRUE(alerts().isEmpty());
        ASSERT_TRUE(lobbyOnShow());
    }
    // The last case's lobby is still on top. Its tunnel is disconnected and polled until it
    // reports Disconnected, so it does not outlive the test.
    auto* chat = qobject_cast<ChatVC*>(navigation->topScreen());
    chat->vpnManager()->disconnect();
    waitFor(
        [&] { return chat->vpnManager()->manager()->connection().status() == TunnelStatus::Disconnected; });
}

// Each script makes the fake tunnel connect and then exit, once with an error text and once
// without.
TEST_F(ChatVCTest, TheVPNGoingDownShowsTheTunnelsErrorOrTheDefaultAndOKLeaves) {
    struct Case {
        const char* script;
        QString message;
    };
    const Case cases[] = {
        {"connected,error=The VPN server refused the account,exit=1",
         QStringLiteral("The VPN server refused the account")},
        {"connected,exit=0",
         QStringLiteral("You've been disconnected from the VPN. You won't be able to establish connections "
                        "between MCPE server and MCPE client. ")},
    };
    const int room = hostedRoom(addHost(QStringLiteral("Alice")), 1, "World");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        testsupport::FakeTunnelProvider::script(c.script);
        openLobby(room);
        platform::Alert* alert = waitForAlertTitled(QStringLiteral("ERROR"));
        EXPECT_EQ(alert->message(), c.message);
        // The tunnel error is kept in the app group's defaults. It is cleared once shown, so it is
        // empty here.
        EXPECT_EQ(platform::UserDefaults(AppDelegate::appGroupSuite).string(AppDelegate::tunnelErrorKey),
                  QString())
            << "the error is shown once";
        // Every open alert is tapped, since more than one may be up when the tunnel drops.
        for (platform::Alert* other : alerts())
            other->tapButton(QStringLiteral("OK"));
        // OK on the error takes the lobby off screen and stops its communication.
        waitFor([&] { return !lobbyOnShow(); });
        EXPECT_FALSE(ChatController::getInstance().communicationStarted());
    }
}

TEST_F(ChatVCTest, AFailedVPNSetUpKeepsTheLobbyOpen) {
    struct Case {
        const char* name;
        std::function<void()> breakSetUp;
        QString start;
    };
    const Case cases[] = {
        {"no tunnel provider",
         [] {
             // Removing the provider's program entry from the standard defaults leaves no program
             // to start the tunnel with.
             platform::UserDefaults::standard().remove(platform::tunnel::TunnelConnection::providerProgramKey(
                 VPNManager::providerBundleIdentifier));
         },
         QStringLiteral(
             "Connection to the VPN failed due to the following error. No tunnel provider program")},
        {"no password in the keychain",
         [] { SharedKeychain().removeItem(AuthenticationManager::passwordKey); },
         QStringLiteral("Unable to configure VPN due to the following error. The account password is not in "
                        "the keychain")},
    };
    const int room = hostedRoom(addHost(QStringLiteral("Alice")), 1, "World");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.breakSetUp();
        ChatVC* chat = openLobby(room);
        platform::Alert* alert = waitForAlertTitled(QStringLiteral("ERROR"));
        // The start of the message names what failed; the end is the warning shared by both cases.
        EXPECT_TRUE(alert->message().startsWith(c.start)) << alert->message().toStdString();
        EXPECT_TRUE(alert->message().endsWith(QStringLiteral(
            "You won't be able to establish connections between MCPE server and MCPE client.")));
        alert->tapButton(QStringLiteral("OK"));
        waitUntilLoaded(chat);
        // Unlike a dropped tunnel, a failed set-up leaves the lobby on show and communicating.
        EXPECT_TRUE(lobbyOnShow());
        EXPECT_TRUE(ChatController::getInstance().communicationStarted());
        // The tunnel provider is set up again, so later cases and tests have one.
        testsupport::FakeTunnelProvider::setUpFor(VPNManager::providerBundleIdentifier);
    }
}

// However the room is left, the user goes back to the screen under the lobby, also from the settings or from
// a screen the settings opened, and the lobby does not come back to life on the way.
TEST_F(ChatVCTest, LeavingFromAScreenAboveTheLobbyGoesBackUnderTheLobby) {
    enum class Cause { Kicked, Closed, VPNDown };
    struct Case {
        const char* name;
        Cause cause;
    };
    const Case cases[] = {{"kicked from the settings", Cause::Kicked},
                          {"the host closed the room under the settings", Cause::Closed},
                          {"the VPN dropped under the host's ban list", Cause::VPNDown}};
    Player& alice = addPlayer(QStringLiteral("Alice"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Only the VPN case is hosted, in a category-1 room, which brings up the tunnel. The
        // others are guest rooms of Alice's.
        const bool hosted = c.cause == Cause::VPNDown;
        const int room = hostedRoom(hosted ? me : alice.id, hosted ? 1 : 3, "Talk");
        if (hosted)
            server->rooms().join(alice.id, room, {});
        ChatVC* chat = openLobby(room);
        // The screen under the lobby is taken before anything is pushed, so the test can check the
        // return to exactly it.
        platform::Screen* below = navigation->screens().first();
        // The host has to dismiss the tunnel's "All Set!" alert, while a guest waits for Alice's
        // confirmation instead.
        if (hosted)
            waitForAlertTitled(QStringLiteral("All Set!"))->tapButton(QStringLiteral("OK"));
        else
            waitUntilConfirmed(alice);
        waitUntilLoaded(chat);
        chat->barBtnEditRoom()->click();
        auto* settings = qobject_cast<EditRoomVC*>(navigation->topScreen());
        ASSERT_NE(settings, nullptr);
        if (hosted) {
            // The ban list is pushed above the settings, so the lobby is two screens down when the
            // tunnel drops.
            settings->btnBanList()->click();
            ASSERT_NE(qobject_cast<BanListVC*>(navigation->topScreen()), nullptr);
        }

        switch (c.cause) {
        case Cause::Kicked:
            // Alice kicks the user by session and name through her own lobby, as a peer would.
            alice.lobby->sendKickUser(ChatController::getInstance().clientSessionID(),
                                      QStringLiteral("Local Hero"));
            break;
        case Cause::Closed:
            alice.lobby->sendCloseRoom();
            waitForAlertTitled(QStringLiteral("SERVER"))->tapButton(QStringLiteral("OK"));
            break;
        case Cause::VPNDown:
            const std::optional<pid_t> provider = testsupport::FakeTunnelProvider::runningPid();
            ASSERT_TRUE(provider);
            ::kill(*provider, SIGTERM);
            waitForAlertTitled(QStringLiteral("ERROR"))->tapButton(QStringLiteral("OK"));
            break;
        }
        waitFor([&] { return navigation->topScreen() == below; });
        // Letting queued events run once more means a lobby pushed back late would show up in the
        // count.
        QTest::qWait(0);
        EXPECT_EQ(navigation->screens().size(), 1);
        EXPECT_FALSE(ChatController::getInstance().communicationStarted());
        for (platform::Alert* alert : alerts())
            alert->tapButton(QStringLiteral("OK"));
        // Alice is put back in this case's room after the case has ended.
        server->rooms().join(alice.id, room, {});
    }
}

} // namespace
