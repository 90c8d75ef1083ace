#include "screens/people/UserDetailVC.h"

#include "LobbyScreenFixture.h"
#include "backend/CacheController.h"
#include "model/ChatRatingMetaInfo.h"
#include "model/ChatRatingValue.h"
#include "model/JsonMapper.h"
#include "platform/ui/ActionSheetStringPicker.h"
#include "platform/ui/NavigationItem.h"
#include "screens/people/InviteFriendsVC.h"
#include "screens/people/UsersListVC.h"
#include "screens/rooms/RoomEditVC.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>

// One user's details, a room's users and the permission changes that reach the changed user's lobby: the
// devserver over HTTPS, the lobby over real switches on loopback.
class UserDetailVCTest : public LobbyScreenFixture {
protected:
    // The user of that account as a room's user list carries it.
    std::shared_ptr<ChatUser> roomUser(int room, int userId) {
        nlohmann::json row = server->accounts().userInfo(userId);
        row["chat_room_id"] = room;
        row["permission"] = server->accounts().permissionIn(room, userId);
        return JsonMapper::recordFromData<ChatUser>(QByteArray::fromStdString(row.dump()));
    }

    // The room as the session's current room, the way a join leaves it.
    void makeCurrent(int room) {
        bool handedOff = false;
        const nlohmann::json reply = server->rooms().joinReply(me, room);
        handleJoinRoom(QJsonDocument::fromJson(QByteArray::fromStdString(reply.dump())).object(),
                       [&] { handedOff = true; });
        waitFor([&] { return handedOff; });
    }

    // The room's users, opened from the room form as the lobby's settings open them.
    UsersListVC* openUsersFromTheRoomForm(int room) {
        makeCurrent(room);
        auto* form = show<RoomEditVC>(RoomEditVC::storyboardID, [&](RoomEditVC& screen) {
            screen.setValue(nullptr, delegate->currentChatRoom());
        });
        waitUntilLoaded(form);
        form->onBtnUsersTapped();
        return qobject_cast<UsersListVC*>(navigation->topScreen());
    }

    UserDetailVC* showUser(std::shared_ptr<ChatUser> user) {
        auto* detail = show<UserDetailVC>(UserDetailVC::storyboardID,
                                          [&](UserDetailVC& screen) { screen.setValue(std::move(user)); });
        waitUntilLoaded(detail);
        return detail;
    }

    platform::ActionSheetStringPicker* picker() const {
        const auto shown = platform::ActionSheetStringPicker::presentedIn(window.get());
        return shown.isEmpty() ? nullptr : shown.last();
    }
};

TEST_F(UserDetailVCTest, OneselfShowsPresenceAndTheMeanRatingButNoRatingOrPermissionControls) {
    const std::shared_ptr<ChatUser> myself = delegate->userLoggedIn();
    // The first tally's mean, truncated: 7 / 2 is 3, which the "Builder" kind calls "Good".
    myself->ratings.set(JsonMapper::recordsFromData<ChatRatingValue>(
        R"([{"rating_id": 2, "ratings_count": 2, "rating_total_value": 7}])"));
    UserDetailVC* detail = showUser(myself);
    EXPECT_EQ(detail->lblAveRatings()->text(), QStringLiteral("Good"));
    EXPECT_EQ(detail->txtUserName()->text(), QStringLiteral("Local Hero"));
    EXPECT_FALSE(detail->btnUserStatus()->isHidden());
    EXPECT_EQ(detail->btnUserStatus()->text(), myself->getStatusString());
    for (QWidget* hidden : std::initializer_list<QWidget*>{detail->sliderRating(), detail->lblRatings(),
                                                           detail->lblRating(), detail->btnUserPermission()})
        EXPECT_TRUE(hidden->isHidden());

    // A first tally nobody has counted has no mean.
    myself->ratings.set(JsonMapper::recordsFromData<ChatRatingValue>(
        R"([{"rating_id": 2, "ratings_count": 0, "rating_total_value": 0}])"));
    detail->refreshView(false);
    EXPECT_EQ(detail->lblAveRatings()->text(), QStringLiteral("No Ratings"));
}

TEST_F(UserDetailVCTest, TheSliderShowsTheOwnRatingAndSendsTheWholeValueLetGoOf) {
    Player& alice = addPlayer(QStringLiteral("Alice"));
    const int room = hostedRoom(alice.id, 3, "Build-off");
    // A rating names a room the two share.
    server->rooms().join(me, room, {});
    server->accounts().rate(me, alice.id, 1, 4);
    UserDetailVC* detail = showUser(roomUser(room, alice.id));
    // The first rating kind ("Friendly", no labels) with the value given before.
    EXPECT_FALSE(detail->sliderRating()->hasTracking());
    EXPECT_EQ(detail->sliderRating()->maximum(), 5 * UserDetailVC::sliderStepsPerValue);
    EXPECT_EQ(detail->sliderRating()->value(), 4 * UserDetailVC::sliderStepsPerValue);
    EXPECT_EQ(detail->lblRating()->text(), QStringLiteral("4"));
    // Not the room's host: the permission stays out of reach.
    EXPECT_TRUE(detail->btnUserPermission()->isHidden());

    detail->sliderRating()->setValue(38); // let go at 3.8
    EXPECT_EQ(detail->sliderRating()->value(), 3 * UserDetailVC::sliderStepsPerValue);
    EXPECT_EQ(detail->lblRating()->text(), QStringLiteral("3"));
    waitUntilLoaded(detail);
    const devserver::ApiRequest rated = requestsFor("rate").back();
    EXPECT_EQ(rated.fields.at("rating_value"), "3");
    EXPECT_EQ(rated.fields.at("to"), std::to_string(alice.id));
    EXPECT_EQ(rated.fields.at("chat_room_id"), std::to_string(room));
    // Rating again replaces the earlier value in the user's tally.
    EXPECT_EQ(detail->lblAveRatings()->text(), QStringLiteral("3"));

    // A rating the backend refuses leaves the tally as it was, without a word.
    server->setCannedReply("/chatserver/apis/users.php", 200,
                           R"({"success": false, "data": null, "error": "Not now"})");
    detail->sliderRating()->setValue(12);
    waitUntilLoaded(detail);
    EXPECT_EQ(requestsFor("rate").back().fields.at("rating_value"), "1");
    EXPECT_EQ(detail->lblAveRatings()->text(), QStringLiteral("3"));
    EXPECT_TRUE(alerts().isEmpty());
}

TEST_F(UserDetailVCTest, WithoutCachedRatingKindsTheSliderIsLeftAloneAndSendsNothing) {
    Player& alice = addPlayer(QStringLiteral("Alice"));
    const RecordList<ChatRatingMetaInfo> kinds = CacheController::getInstance().ratings();
    CacheController::getInstance().setRatings({});
    UserDetailVC* detail = showUser(roomUser(hostedRoom(alice.id, 3, "Quiet"), alice.id));
    const QString storyboardText = detail->lblRating()->text();
    EXPECT_EQ(detail->curRateMeta(), nullptr);
    const std::size_t rates = requestsFor("rate").size();
    detail->sliderRating()->setValue(detail->sliderRating()->maximum());
    QTest::qWait(0);
    CacheController::getInstance().setRatings(kinds);
    EXPECT_EQ(detail->lblRating()->text(), storyboardText);
    EXPECT_EQ(requestsFor("rate").size(), rates);
}

TEST_F(UserDetailVCTest, TheHostsPermissionChangeReachesTheUsersLobby) {
    Player& bob = addPlayer(QStringLiteral("Bob"));
    const int room = addRoom(me, 3, "My den", 6);
    server->rooms().join(bob.id, room, {});
    server->accounts().setPermission(bob.id, room, 3); // "Muted"
    ChatVC* chat = openLobby(room);
    waitUntilConfirmed(bob);
    waitUntilLoaded(chat);
    // Bob's device obeys permission changes from the room's host only.
    bob.lobby->setRoomHostSessionID(ChatController::getInstance().clientSessionID());

    // From the host's lobby, as the room's users list opens it.
    auto* detail =
        qobject_cast<UserDetailVC*>(platform::Storyboard::main().instantiate(UserDetailVC::storyboardID));
    detail->setValue(roomUser(room, bob.id));
    navigation->pushScreen(detail, false);
    waitUntilLoaded(detail);
    EXPECT_FALSE(detail->btnUserPermission()->isHidden());
    EXPECT_EQ(detail->btnUserPermission()->text(), QStringLiteral("Muted"));
    detail->btnUserPermission()->click();
    platform::ActionSheetStringPicker* shown = picker();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->title(), QStringLiteral("select a permission"));
    EXPECT_EQ(shown->rows(), (QStringList{"Banned", "Member", "Muted", "Moderator"}));
    EXPECT_EQ(shown->selectedIndex(), 2);

    // A change the backend refuses says why and keeps the level shown.
    server->setCannedReply("/chatserver/apis/users.php", 200,
                           R"({"success": false, "data": null, "error": "Not now"})");
    shown->selectRow(1);
    shown->done();
    answerAlert(QStringLiteral("ERROR"), QStringLiteral("Not now"));
    waitUntilLoaded(detail);
    EXPECT_EQ(detail->btnUserPermission()->text(), QStringLiteral("Muted"));
    server->clearCannedReplies();

    detail->btnUserPermission()->click();
    shown = picker();
    ASSERT_NE(shown, nullptr);
    shown->selectRow(0);
    shown->done();
    waitUntilLoaded(detail);
    EXPECT_EQ(detail->btnUserPermission()->text(), QStringLiteral("Banned"));
    EXPECT_TRUE(server->accounts().isBanned(room, bob.id));
    waitFor([&] { return !bob.recorder->ofType(ChatController::PermissionChanged).empty(); });

    // Someone else's room: the host alone changes permissions.
    Player& alice = addPlayer(QStringLiteral("Alice"));
    makeCurrent(hostedRoom(alice.id, 3, "Alice's"));
    detail->onBtnUserPermissionTapped();
    platform::Alert* refused = waitForAlert();
    EXPECT_EQ(refused->title(), QStringLiteral("ERROR"));
    EXPECT_EQ(refused->message(), QStringLiteral("Only host can change user permission"));
}

TEST_F(UserDetailVCTest, ABanByTheHostTakesTheGuestOutOfARunningLobby) {
    Player& alice = addPlayer(QStringLiteral("Alice"));
    const int room = hostedRoom(alice.id, 3, "Strict rules");
    ChatVC* chat = openLobby(room);
    waitUntilConfirmed(alice);
    waitUntilLoaded(chat);

    // Alice's device does what her user detail screen does after the backend took the ban.
    server->accounts().setPermission(me, room, 1);
    alice.lobby->sendUpdatePermission(ChatController::getInstance().clientSessionID());
    platform::Alert* told = waitForAlertTitled(QStringLiteral("Permission"));
    EXPECT_EQ(told->message(), QStringLiteral("You are not allowed any more in this chat room."));
    waitFor([&] { return !lobbyOnShow(); });
    // A banned user leaves without a leave message.
    QTest::qWait(0);
    EXPECT_TRUE(alice.recorder->ofType(ChatController::Leave).empty());
}

TEST_F(UserDetailVCTest, TheRoomUsersListOpensAUsersDetails) {
    Player& alice = addPlayer(QStringLiteral("Alice"));
    const int room = hostedRoom(alice.id, 3, "Crowd");
    server->rooms().join(me, room, {});
    // The room form hands the current room's users on.
    auto* users = openUsersFromTheRoomForm(room);
    ASSERT_NE(users, nullptr);
    EXPECT_EQ(users->currentChatRoom(), delegate->currentChatRoom());
    EXPECT_EQ(users->inviteBarBtn()->text(), QStringLiteral("Invite Friends"));
    EXPECT_EQ(users->navigationItem()->rightItem(), users->inviteBarBtn());
    ASSERT_EQ(users->tvUsers()->numberOfRows(0), 2);

    users->tvUsers()->selectRow({0, 1});
    auto* detail = qobject_cast<UserDetailVC*>(navigation->topScreen());
    ASSERT_NE(detail, nullptr);
    EXPECT_EQ(detail->currentUser(), users->currentUsers().at(1));
    EXPECT_EQ(users->selectedUser(), users->currentUsers().at(1));
}

// Pushed from the room form, the users' list and the friends to invite from it say in the bar what they are.
TEST_F(UserDetailVCTest, TheRoomsUsersAndTheFriendsToInviteAreTitledInTheBar) {
    auto* users = openUsersFromTheRoomForm(hostedRoom(me, 3, "Crowd"));
    ASSERT_NE(users, nullptr);
    EXPECT_EQ(users->title(), QStringLiteral("Users"));

    users->onInviteButtonTapped();
    auto* invite = qobject_cast<InviteFriendsVC*>(navigation->topScreen());
    ASSERT_NE(invite, nullptr);
    waitUntilLoaded(invite);
    EXPECT_EQ(invite->title(), QStringLiteral("Invite Friends"));
}
