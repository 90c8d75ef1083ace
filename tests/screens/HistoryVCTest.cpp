/*
 * Tests the rooms history screen against the devserver. SetUp signs the shared client in, mirrors
 * that sign-in on the delegate and in a keychain backed by a Secret Service session the test
 * starts, adds a host named Alice and sets the communications mode to idle. Each test then seeds
 * rooms, shows the screen and works its table. showHistory shows the screen and waits for its
 * load, and topicsIn reads a section back as "kind: title" strings. enter taps a row, checks that
 * the lobby opened, keeps the room it entered and pops back to the history.
 */
#include "screens/rooms/HistoryVC.h"

#include "ScreensFixture.h"
#include "app/AppDelegate.h"
#include "backend/AuthenticationManager.h"
#include "model/ChatRoom.h"
#include "model/ChatUser.h"
#include "platform/ui/TableView.h"
#include "screens/common/ChatTVCell.h"
#include "screens/servers/HostedTVCell.h"
#include "screens/servers/ServerTVCell.h"
#include "support/SecretServiceSession.h"
#include "vpn/MCPECommsHandler.h"

#include <QLabel>

class HistoryVCTest : public ScreensFixture {
protected:
    void SetUp() override {
        ScreensFixture::SetUp();
        // The user identifier the devserver gave the shared client; the tests pass it as the owner
        // or member of rooms.
        me = signInSharedClient();
        // What the sign-in left behind: the signed-in user and the account's name in the keychain.
        auto user = std::make_shared<ChatUser>();
        user->id.set(me);
        delegate->setUserLoggedIn(user);
        ASSERT_EQ(testsupport::SecretServiceSession::start(), "");
        // The tests expect the hub requests to carry the name stored here as pID, which is why
        // they compare against myName.
        AuthenticationManager::sharedInstance().keychain().setString(myName,
                                                                     AuthenticationManager::userIdKey);
        alice = addHost(QStringLiteral("Alice"));
        // The tests check the mode after entering each room, so it starts from idle;
        // FailuresShowTheBackendsText also expects idle after a refused join.
        MCPECommsHandler::sharedInstance().setMode(MCPECommsHandler::idle);
    }

    HistoryVC* showHistory() {
        HistoryVC* history = show<HistoryVC>(HistoryVC::storyboardID);
        waitUntilLoaded(history);
        return history;
    }

    // The topics a section shows, each with the kind of row that shows it.
    static QStringList topicsIn(HistoryVC* history, int section) {
        QStringList topics;
        platform::TableView* table = history->mTableHistory();
        // A cell of a kind not handled below adds nothing, so a row the helper cannot read shows
        // up as a shorter list rather than a crash.
        for (int row = 0; row < table->numberOfRows(section); ++row) {
            platform::TableViewCell* cell = table->cellForRow({section, row});
            if (auto* chat = qobject_cast<ChatTVCell*>(cell))
                topics.append(QStringLiteral("chat: ") + chat->txtTitle()->text());
            else if (auto* server = qobject_cast<ServerTVCell*>(cell))
                topics.append(QStringLiteral("server: ") + server->txtTitle()->text());
            else if (auto* hosted = qobject_cast<HostedTVCell*>(cell))
                topics.append(QStringLiteral("pocketmine: ") + hosted->txtTitle()->text());
        }
        return topics;
    }

    // Taps the row and waits until the lobby is on top; gives the room it entered.
    std::shared_ptr<ChatRoom> enter(HistoryVC* history, const platform::IndexPath& row) {
        history->mTableHistory()->selectRow(row);
        // Waits until tapping the row has pushed some other screen over the history.
        [&] { waitFor([&] { return navigation->topScreen() != history; }); }();
        // EXPECT rather than ASSERT, so the helper still pops back and gives the room when the
        // wrong screen opened.
        EXPECT_EQ(navigation->topScreen()->storyboardIdentifier(), QStringLiteral("ChatVC"));
        // Read before popping, while the room entered through this row is still the current one.
        std::shared_ptr<ChatRoom> room = delegate->currentChatRoom();
        navigation->popScreen(false);
        // The next enter taps the history's table, so its load has to be over first.
        waitUntilLoaded(history);
        return room;
    }

    const QString myName = QStringLiteral("G_history");
    int me = 0;
    int alice = 0;
};

TEST_F(HistoryVCTest, ServersAndChatsAreListedApartAndEachIsEnteredItsOwnWay) {
    // The expectations below put category 1 rooms in the server section (0) and category 3 rooms
    // in the chat section (1).
    const int serverA = addRoom(alice, 1, "Alice's world", 4);
    const int chatB = addRoom(alice, 3, "Chat B", 5);
    const int serverC = addRoom(me, 1, "My world", 4);
    const int chatD = addRoom(alice, 3, "Chat D", 5);
    // The user joins Alice's three rooms. serverC, the user's own, is not joined here, yet it is
    // expected among the servers.
    for (int room : {serverA, chatB, chatD})
        server->rooms().join(me, room, {});
    // joinPMServer answers with the created chat under "chat"; its id names the PocketMine room
    // the user now sits in.
    const int pocketMine = server->rooms().joinPMServer(me, 7).at("chat").at("id");
    rooms.emplace_back(me, pocketMine);
    HistoryVC* history = showHistory();
    EXPECT_EQ(history->title(), QStringLiteral("History"));
    // The test never sets the PocketMine room's topic, so the expectation reads it from the room
    // the screen holds at {0, 2}.
    EXPECT_EQ(topicsIn(history, 0), (QStringList{"server: Alice's world", "server: My world",
                                                 "pocketmine: " + history->roomAt({0, 2})->topic()}));
    EXPECT_EQ(topicsIn(history, 1), (QStringList{"chat: Chat B", "chat: Chat D"}));
    // Alice hosts her world under the hub every peer derives for it.
    server->rooms().createHub(alice, history->roomAt({0, 0})->hub_id().toStdString(), serverA, {});

    // The second chat: joined, the mode left as it was.
    EXPECT_EQ(enter(history, {1, 1})->id().toInt(), chatD);
    // A chat is entered by the plain "join" request, which names it by chat_id.
    EXPECT_EQ(requestsFor("join").back().fields.at("chat_id"), std::to_string(chatD));
    EXPECT_EQ(MCPECommsHandler::sharedInstance().mode(), MCPECommsHandler::idle);

    // The second server is the user's own: opened again as its host.
    const QString myHub = history->roomAt({0, 1})->hub_id();
    EXPECT_EQ(enter(history, {0, 1})->id().toInt(), serverC);
    const devserver::ApiRequest created = requestsFor("createHub").back();
    EXPECT_EQ(created.fields.at("sID"), myHub.toStdString());
    EXPECT_EQ(created.fields.at("pID"), myName.toStdString());
    EXPECT_EQ(MCPECommsHandler::sharedInstance().mode(), MCPECommsHandler::hosting);

    // Another user's server: joined as a guest.
    EXPECT_EQ(enter(history, {0, 0})->id().toInt(), serverA);
    EXPECT_EQ(requestsFor("joinHub").back().fields.at("pID"), myName.toStdString());
    EXPECT_EQ(MCPECommsHandler::sharedInstance().mode(), MCPECommsHandler::joining);
}

TEST_F(HistoryVCTest, AnOfflineRoomIsRefusedBeforeAnyRequest) {
    const int closed = addRoom(alice, 3, "Closed chat", 5);
    server->rooms().join(me, closed, {});
    // Closed by its host, the room goes offline while the user stays its member.
    server->rooms().close(alice, closed);
    HistoryVC* history = showHistory();
    ASSERT_EQ(topicsIn(history, 1), QStringList{"chat: Closed chat"});
    // Any request the tap might send would be counted beyond this snapshot.
    const std::size_t requests = server->requests().size();

    history->mTableHistory()->selectRow({1, 0});
    platform::Alert* alert = waitForAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title(), QStringLiteral("This host is offline."));
    EXPECT_EQ(alert->message(), QStringLiteral("You can't join to this host because it is offline now!"));
    EXPECT_EQ(alert->buttonTitles(), QStringList{QStringLiteral("OK")});
    // Lets queued work run before counting, so a request sent just after the alert would still be
    // seen.
    QTest::qWait(0);
    EXPECT_EQ(server->requests().size(), requests);
    EXPECT_EQ(navigation->topScreen(), history);
}

TEST_F(HistoryVCTest, AnEmptyHistoryShowsBothHeadersWithoutRows) {
    HistoryVC* history = showHistory();
    platform::TableView* table = history->mTableHistory();
    ASSERT_EQ(table->numberOfSections(), 2);
    const char* headers[] = {"Server", "Chat"};
    for (int section = 0; section < 2; ++section) {
        auto* header = qobject_cast<QLabel*>(table->headerForSection(section));
        ASSERT_TRUE(header);
        EXPECT_EQ(header->text(), QLatin1String(headers[section]));
        // Each header is a QLabel 45 high, and an empty history gives both sections zero rows.
        EXPECT_EQ(header->height(), 45);
        EXPECT_EQ(table->numberOfRows(section), 0);
    }
}

TEST_F(HistoryVCTest, FailuresShowTheBackendsText) {
    const int serverA = addRoom(alice, 1, "Alice's world", 4);
    server->rooms().join(me, serverA, {});
    HistoryVC* history = showHistory();

    // Nobody hosts the world's hub any more: the join is refused.
    history->mTableHistory()->selectRow({0, 0});
    platform::Alert* refused = waitForAlert();
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->title(), QStringLiteral("ERROR"));
    EXPECT_FALSE(refused->message().isEmpty());
    waitUntilLoaded(history);
    EXPECT_EQ(navigation->topScreen(), history);
    EXPECT_EQ(MCPECommsHandler::sharedInstance().mode(), MCPECommsHandler::idle);
    refused->tapButton(QStringLiteral("OK"));

    // The backend marks this reply unsuccessful, so refreshView is expected to show its "error"
    // text in an alert titled "Error".
    server->setCannedReply("/chatserver/apis/chats.php", 200,
                           R"({"success": false, "data": null, "error": "History is resting"})");
    history->refreshView();
    platform::Alert* failed = waitForAlert();
    ASSERT_TRUE(failed);
    EXPECT_EQ(failed->title(), QStringLiteral("Error"));
    EXPECT_EQ(failed->message(), QStringLiteral("History is resting"));
    waitUntilLoaded(history);
}
