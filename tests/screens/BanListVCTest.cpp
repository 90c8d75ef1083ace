/*
 * Drives the ban list screen against the devserver. Each test signs a fresh account up, gives it a
 * room of its own in which Bob is banned, and opens the list either directly or through a room's
 * edit screen. The fixture's requestsFor reads back what the screen sent, so the tests check both
 * the request fields (chat_id, user_id, perm) and what the grid shows. SetUp has to finish the
 * signup before the server can be asked for the account's id.
 */
#include "screens/people/BanListVC.h"

#include "ScreensFixture.h"
#include "backend/AuthenticationManager.h"
#include "backend/CacheController.h"
#include "model/ChatRoom.h"
#include "model/ChatUser.h"
#include "model/ChatUserPermission.h"
#include "model/JsonMapper.h"
#include "platform/ui/CollectionView.h"
#include "screens/lobby/EditRoomVC.h"

// The ban list against the devserver, opened from the side menu (no room) and from a room's screen.
class BanListVCTest : public ScreensFixture {
protected:
    void SetUp() override {
        ScreensFixture::SetUp();
        // The manager is built on the shared API client and the fixture's keychain store, then
        // installed as the shared instance so the screens under test use it.
        session = std::make_unique<AuthenticationManager>(ChatAPIHandler::sharedAPIClient(),
                                                          SharedKeychain(keychainStore));
        AuthenticationManager::setSharedInstance(session.get());
        const std::string name = freshName();
        // The callback is empty; completion is seen only by polling isAuthenticated below.
        session->signupUser(QString::fromStdString(name), QStringLiteral("Local Hero"), {});
        waitFor([&] { return session->isAuthenticated(); });
        // Read only after the wait, once the devserver holds the new account.
        me = server->accounts().userIdByName(name);
        // The logged-in user is built from the server's own record, so the screen sees the same
        // fields the server does.
        delegate->setUserLoggedIn(JsonMapper::recordFromData<ChatUser>(
            QByteArray::fromStdString(server->accounts().userInfo(me).dump())));
        bob = addHost(QStringLiteral("Bob"));
        myRoom = addRoom(me, 3, "Mine", 6);
        // Bans Bob in the user's room, so every test starts with exactly one record on the list.
        server->accounts().setPermission(bob, myRoom, 1);
    }

    void TearDown() override {
        // The shared pointer is cleared before session.reset(), so it never points at a destroyed
        // manager while the screens are replaced.
        AuthenticationManager::setSharedInstance(nullptr);
        window->setRootScreen(new platform::Screen);
        session.reset();
        ScreensFixture::TearDown();
    }

    // Keeps the order of currentUsers, since the tests compare whole vectors; ids come through
    // toInt.
    static std::vector<int> shownIds(BanListVC* list) {
        std::vector<int> ids;
        for (const auto& user : list->currentUsers())
            ids.push_back(static_cast<int>(user->id().toInt()));
        return ids;
    }

    std::unique_ptr<AuthenticationManager> session;
    int me = 0;
    int bob = 0;
    int myRoom = 0;
};

// Carol is banned both in Alice's room and in one of the user's rooms. From the menu, only the
// bans in the user's rooms are listed, Carol once. From a room, only that room's bans are listed.
TEST_F(BanListVCTest, FromTheSideMenuItListsTheBansOfTheUsersRoomsAndFromARoomThatRoomsOnly) {
    const int alice = addHost(QStringLiteral("Alice"));
    const int carol = addHost(QStringLiteral("Carol"));
    server->accounts().setPermission(carol, addRoom(alice, 3, "Not mine", 6), 1);
    const int otherRoom = addRoom(me, 3, "Also mine", 6);
    server->accounts().setPermission(carol, otherRoom, 1);

    auto* fromMenu = show<BanListVC>(BanListVC::storyboardID);
    waitUntilLoaded(fromMenu);
    EXPECT_EQ(fromMenu->title(), QStringLiteral("Ban List"));
    // Without a room, the request carries no chat_id at all.
    EXPECT_FALSE(requestsFor("getbanned").back().has("chat_id"));
    EXPECT_EQ(shownIds(fromMenu), (std::vector<int>{bob, carol}));
    EXPECT_EQ(fromMenu->cvUsers()->numberOfItems(), 2);

    // The room's screen hands its room on.
    auto* inRoom = show<EditRoomVC>(EditRoomVC::storyboardID, [&](EditRoomVC& screen) {
        screen.setValue(JsonMapper::recordFromData<ChatRoom>(
            QByteArray::fromStdString(server->rooms().room(otherRoom).dump())));
    });
    waitUntilLoaded(inRoom);
    inRoom->onBtnBanListTapped();
    // The button pushes a new list onto the navigation; the cast yields null if anything else
    // ended up on top.
    auto* fromRoom = qobject_cast<BanListVC*>(navigation->topScreen());
    ASSERT_NE(fromRoom, nullptr);
    waitUntilLoaded(fromRoom);
    EXPECT_EQ(requestsFor("getbanned").back().fields.at("chat_id"), std::to_string(otherRoom));
    EXPECT_EQ(shownIds(fromRoom), (std::vector<int>{carol}));
}

TEST_F(BanListVCTest, ATapLiftsTheBanInTheRoomItWasSetIn) {
    auto* list = show<BanListVC>(BanListVC::storyboardID);
    waitUntilLoaded(list);
    ASSERT_EQ(list->cvUsers()->numberOfItems(), 1);
    // Tapping the only row sends a permission request for that record's user and room. The row is
    // gone once the grid empties.
    list->cvUsers()->tapItem(0);
    waitFor([&] { return list->cvUsers()->numberOfItems() == 0; });
    const devserver::ApiRequest lifted = requestsFor("permission").back();
    EXPECT_EQ(lifted.fields.at("user_id"), std::to_string(bob));
    EXPECT_EQ(lifted.fields.at("chat_id"), std::to_string(myRoom));
    EXPECT_EQ(lifted.fields.at("perm"), "2"); // the level of type 1
    EXPECT_FALSE(server->accounts().isBanned(myRoom, bob));
    EXPECT_TRUE(alerts().isEmpty());
}

TEST_F(BanListVCTest, ARecordWithoutItsRoomIsSentWithRoomMinusOneAndARefusalIsSaid) {
    auto* list = show<BanListVC>(BanListVC::storyboardID);
    waitUntilLoaded(list);
    nlohmann::json record = server->accounts().userInfo(bob);
    // Without permission_chat_id the record no longer names the room it was banned in.
    record.erase("permission_chat_id");
    // The records are fed straight into the list, bypassing a load.
    list->processFriendsList(
        QJsonDocument::fromJson(QByteArray::fromStdString(nlohmann::json::array({record}).dump())).array());
    // The grid shows the record once its alias is in.
    waitFor([&] {
        return list->currentUsers().size() == 1 && list->currentUsers()[0]->permission_chat_id().isEmpty();
    });
    ASSERT_EQ(list->cvUsers()->numberOfItems(), 1);
    list->cvUsers()->tapItem(0);
    platform::Alert* refused = waitForAlert();
    ASSERT_NE(refused, nullptr);
    EXPECT_EQ(refused->title(), QStringLiteral("ERROR"));
    EXPECT_EQ(refused->message(), QStringLiteral("Failed to un-ban the user"));
    // The missing room is sent as -1, the server refuses it, and Bob stays banned.
    EXPECT_EQ(requestsFor("permission").back().fields.at("chat_id"), "-1");
    EXPECT_TRUE(server->accounts().isBanned(myRoom, bob));
}

TEST_F(BanListVCTest, AFailedLoadEmptiesTheGridAndATapSendsNothing) {
    auto* list = show<BanListVC>(BanListVC::storyboardID);
    waitUntilLoaded(list);
    ASSERT_EQ(list->cvUsers()->numberOfItems(), 1);
    const QString token = ChatAPIHandler::sharedAPIClient().userToken();
    // The expired token makes the reload fail. The real token is restored right after, so later
    // requests in the test are unaffected.
    ChatAPIHandler::sharedAPIClient().updateUserToken(QStringLiteral("expired"));
    list->refreshView();
    waitUntilLoaded(list);
    ChatAPIHandler::sharedAPIClient().updateUserToken(token);
    EXPECT_TRUE(list->currentUsers().isEmpty());
    EXPECT_EQ(list->cvUsers()->numberOfItems(), 0);
    EXPECT_TRUE(alerts().isEmpty());
    const std::size_t sent = requestsFor("permission").size();
    // Tapping index 0 of an empty grid must send nothing; qWait(0) lets queued events run before
    // the count is compared.
    list->cvUsers()->tapItem(0);
    QTest::qWait(0);
    EXPECT_EQ(requestsFor("permission").size(), sent);
}

// Without a permission level to lift a ban to, a tap is refused at once; the overlay of a load still under
// way stays until that load is back.
TEST_F(BanListVCTest, ATapWithoutALevelToLiftTheBanToIsRefusedAndLeavesARunningLoadAlone) {
    auto* list = show<BanListVC>(BanListVC::storyboardID);
    waitUntilLoaded(list);
    ASSERT_EQ(list->cvUsers()->numberOfItems(), 1);
    CacheController& cache = CacheController::getInstance();
    const RecordList<ChatUserPermission> levels = cache.permissions();
    // With no permission levels cached, the tap has no level to lift the ban to.
    cache.setPermissions({});
    // Holding users.php replies keeps refreshView's load open, which heldReplies() == 1 confirms
    // before the tap.
    server->holdReplies("/chatserver/apis/users.php");
    list->refreshView();
    waitFor([&] { return server->heldReplies() == 1; });
    list->cvUsers()->tapItem(0);
    platform::Alert* refused = waitForAlert();
    EXPECT_EQ(refused->message(), QStringLiteral("Failed to un-ban the user"));
    QTest::qWait(0);
    EXPECT_FALSE(platform::ProgressOverlay::shownOver(list).isEmpty());
    // The levels are restored before the held reply is released, so the finishing load and later
    // tests see them again.
    cache.setPermissions(levels);
    server->releaseReplies();
    waitUntilLoaded(list);
    EXPECT_TRUE(requestsFor("permission").empty());
}
