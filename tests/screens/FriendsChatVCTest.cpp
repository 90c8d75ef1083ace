#include "screens/friends/FriendsChatVC.h"

#include "FriendsFixture.h"
#include "LazyListMoves.h"
#include "model/ChatRoom.h"
#include "model/JsonMapper.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/RefreshControl.h"
#include "platform/ui/TableView.h"
#include "screens/friends/FriendsChatTVCell.h"
#include "screens/friends/FriendsSectionTVCell.h"
#include "screens/servers/ServerTVCell.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QTest>
#include <QTimer>

namespace {

std::shared_ptr<ChatRoom> room(const char* json) {
    return JsonMapper::recordFromJson<ChatRoom>(QJsonDocument::fromJson(json).object());
}

} // namespace

class FriendsChatVCTest : public FriendsFixture {
protected:
    FriendsChatVC* showFriendsChats() {
        FriendsChatVC* chats = show<FriendsChatVC>(FriendsChatVC::storyboardID);
        waitUntilLoaded(chats);
        return chats;
    }
};

TEST_F(FriendsChatVCTest, NotSignedInTheScreenSaysSoAndStartsNoTimer) {
    FriendsChatVC* chats = showFriendsChats();
    ASSERT_EQ(alerts().size(), 1);
    EXPECT_EQ(alerts()[0]->title(), QStringLiteral("Error"));
    EXPECT_EQ(alerts()[0]->message(),
              QStringLiteral("Unable to retrieve chats. You should be logged in to Game Center."));
    EXPECT_EQ(chats->title(), QStringLiteral("Friends Chats"));
    EXPECT_FALSE(chats->refreshTimer()->isActive());
    EXPECT_TRUE(requestsFor("list").empty());
}

// Each friend's room is a section headed by its host; a server gets a server row, a chat a chat row that
// tells how the friend relates to it. A tap joins the room and opens the lobby; the timer runs only while the
// screen is shown and a return refreshes at once.
TEST_F(FriendsChatVCTest, FriendsRoomsAreListedByHostAndATapJoinsIntoTheLobby) {
    signIn();
    const int alice = befriend(addHost(QStringLiteral("Alice")));
    const int bob = befriend(addHost(QStringLiteral("Bob")));
    addHost(QStringLiteral("Stranger"));
    addRoom(alice, 1, "Alice's world", 4);
    const int chat = addRoom(bob, 3, "Bob's chat", 5, true);
    FriendsChatVC* chats = showFriendsChats();
    waitFor([&] { return chats->tvRooms()->numberOfSections() == 2; });
    EXPECT_EQ(requestsFor("list").back().fields.at("type"), "friend_chat");
    EXPECT_EQ(chats->refreshTimer()->interval(), 5000);
    EXPECT_TRUE(chats->refreshTimer()->isActive());

    platform::TableView* table = chats->tvRooms();
    auto* serverHeader = qobject_cast<FriendsSectionTVCell*>(table->headerForSection(0));
    auto* chatHeader = qobject_cast<FriendsSectionTVCell*>(table->headerForSection(1));
    ASSERT_NE(serverHeader, nullptr);
    ASSERT_NE(chatHeader, nullptr);
    EXPECT_EQ(serverHeader->lblUserName()->text(), QStringLiteral("Alice"));
    EXPECT_EQ(serverHeader->lblHostDescription()->text(), QStringLiteral("Servers: 1, Chats: 0"));
    EXPECT_EQ(chatHeader->lblUserName()->text(), QStringLiteral("Bob"));
    EXPECT_EQ(chatHeader->lblHostDescription()->text(), QStringLiteral("Servers: 0, Chats: 1"));
    EXPECT_NE(qobject_cast<ServerTVCell*>(table->cellForRow({0, 0})), nullptr);
    auto* chatRow = qobject_cast<FriendsChatTVCell*>(table->cellForRow({1, 0}));
    ASSERT_NE(chatRow, nullptr);
    EXPECT_EQ(chatRow->lblTopic()->text(), QStringLiteral("Bob's chat"));
    EXPECT_TRUE(chatRow->lblHost()->text().startsWith(QStringLiteral("hosted by ")));
    EXPECT_EQ(chatRow->lblUsers()->text(), QStringLiteral("0/5"));
    EXPECT_EQ(chatRow->lblFriends()->text(), QStringLiteral("0"));
    EXPECT_FALSE(chatRow->imgVoice()->isHidden());

    table->selectRow({1, 0});
    waitFor([&] { return navigation->topScreen() != chats; });
    EXPECT_EQ(navigation->topScreen()->storyboardIdentifier(), QStringLiteral("ChatVC"));
    EXPECT_EQ(requestsFor("join").back().fields.at("chat_id"), std::to_string(chat));
    ASSERT_NE(delegate->currentChatRoom(), nullptr);
    EXPECT_EQ(delegate->currentChatRoom()->id().toInt(), chat);
    EXPECT_FALSE(chats->refreshTimer()->isActive());

    const size_t loads = requestsFor("list").size();
    navigation->popScreen(false);
    EXPECT_TRUE(chats->refreshTimer()->isActive());
    waitFor([&] { return requestsFor("list").size() == loads + 1; });
    waitUntilLoaded(chats);

    // A failed load keeps the rooms shown, without a word.
    server->setCannedReply("/chatserver/apis/chats.php", 200,
                           R"({"success": false, "data": null, "error": "Backend down"})");
    chats->refreshView();
    waitFor([&] { return requestsFor("list").size() == loads + 2; });
    waitUntilLoaded(chats);
    EXPECT_EQ(chats->chatRooms().size(), 2);
    EXPECT_EQ(table->numberOfSections(), 2);
    EXPECT_TRUE(alerts().isEmpty());
}

// A reloaded list shows its rooms once the hosts' aliases are in; until then a tap joins the room its row
// still shows.
TEST_F(FriendsChatVCTest, ATapJoinsTheRoomItsRowShowsWhileAReloadWaitsForAliases) {
    auto held = holdGameCenter();
    signIn();
    const int carol = addHost(QStringLiteral("Carol"));
    const int carolsRoom = addRoom(carol, 3, "Carol's chat", 4);
    const int alicesRoom = addRoom(befriend(addHost(QStringLiteral("Alice"))), 3, "Alice's chat", 4);
    addRoom(befriend(addHost(QStringLiteral("Bob"))), 3, "Bob's chat", 4);
    FriendsChatVC* chats = showFriendsChats();
    platform::TableView* table = chats->tvRooms();
    waitFor([&] { return table->numberOfSections() == 2; });

    // Carol becomes a friend; the reload lists her room first, and its aliases are kept back.
    befriend(carol);
    held->hold();
    chats->refreshView();
    waitFor([&] { return held->held() == 1; });
    auto* shown = qobject_cast<FriendsChatTVCell*>(table->cellForRow({0, 0}));
    ASSERT_NE(shown, nullptr);
    ASSERT_EQ(shown->lblTopic()->text(), QStringLiteral("Alice's chat"));
    QTest::mouseClick(shown, Qt::LeftButton);
    waitFor([&] { return requestsFor("join").size() == 1; });
    EXPECT_EQ(requestsFor("join").back().fields.at("chat_id"), std::to_string(alicesRoom));

    held->release();
    waitFor([&] { return navigation->topScreen() != chats; });
    ASSERT_NE(delegate->currentChatRoom(), nullptr);
    EXPECT_EQ(delegate->currentChatRoom()->id().toInt(), alicesRoom);
    ASSERT_EQ(table->numberOfSections(), 3);
    EXPECT_EQ(chats->chatRooms().at(0)->id().toInt(), carolsRoom);
}

// A pull whose reply lists fewer rooms: closing the strip brings the rows below the last one in sight into
// sight, so the table holds the new rooms by then.
TEST_F(FriendsChatVCTest, APullThatBringsFewerRoomsClosesTheStripOverTheNewRooms) {
    signIn();
    server->setCannedReply("/chatserver/apis/chats.php", 200, lazylist::listReply(10));
    FriendsChatVC* chats = showFriendsChats();
    platform::TableView* table = chats->tvRooms();
    waitFor([&] { return table->numberOfSections() == 10; });

    server->setCannedReply("/chatserver/apis/chats.php", 200, lazylist::listReply(2));
    lazylist::pullDown(table);
    ASSERT_TRUE(chats->refreshControl()->isRefreshing());
    lazylist::sizeForStripClose(table);
    waitFor([&] { return !chats->refreshControl()->isRefreshing(); });
    EXPECT_EQ(table->numberOfSections(), 2);
    EXPECT_EQ(chats->chatRooms().size(), 2);
}

// A room without a host heads its section with a placeholder user; a relation other than "hosted" and
// "joined" leaves the host label of a reused row as it was.
TEST_F(FriendsChatVCTest, HeadersAndRowsWithoutAHostOrARelation) {
    FriendsSectionTVCell header;
    header.setValue(room(R"({"id": 1, "category_id": 1})"));
    EXPECT_EQ(header.lblUserName()->text(), QStringLiteral("User Name"));
    EXPECT_EQ(header.imgStatus()->imageName(), QStringLiteral("icon_online.png"));
    EXPECT_TRUE(header.lblHostDescription()->text().isEmpty());

    FriendsChatTVCell row;
    row.setValue(room(R"({"id": 1, "fc_status": "joined", "fc_user": "G_7", "voice_enabled": 0})"));
    EXPECT_EQ(row.lblHost()->text(), QStringLiteral("joined by G_7"));
    EXPECT_TRUE(row.imgVoice()->isHidden());
    row.setValue(room(R"({"id": 2, "fc_status": "left", "fc_user": "G_8"})"));
    EXPECT_EQ(row.lblHost()->text(), QStringLiteral("joined by G_7"));
}
