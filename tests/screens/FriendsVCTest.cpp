#include "screens/friends/FriendsVC.h"

#include "FriendsFixture.h"
#include "LazyListMoves.h"
#include "model/ChatRoom.h"
#include "model/ChatUser.h"
#include "model/ChatUserFriend.h"
#include "model/ChatUserInvitations.h"
#include "model/JsonMapper.h"
#include "platform/UserDefaults.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/PopoverController.h"
#include "platform/ui/RemoteImageView.h"
#include "platform/ui/StarRatingView.h"
#include "screens/common/FriendCell.h"
#include "screens/common/PopoverVC.h"
#include "screens/lobby/EditRoomVC.h"
#include "screens/servers/AddRoomVC.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QPushButton>
#include <QUrl>

namespace {

QJsonArray jsonArray(const char* text) {
    return QJsonDocument::fromJson(text).array();
}

} // namespace

// A screen that picks friends, as the room screens do.
class RecordingPicker : public QObject, public FriendPickerDelegate {
public:
    void friendPicked(const RecordList<ChatUserFriend>& friends) override { picks.append(friends.size()); }

    QList<qsizetype> picks;
};

class FriendsVCTest : public FriendsFixture {
protected:
    FriendsVC* showFriends() {
        FriendsVC* friends = show<FriendsVC>(FriendsVC::storyboardID);
        waitUntilLoaded(friends);
        return friends;
    }

    // A friends screen whose view is loaded but that is not on show (so it loads nothing by itself).
    static FriendsVC* offScreenFriends() {
        auto* friends =
            qobject_cast<FriendsVC*>(platform::Storyboard::main().instantiate(FriendsVC::storyboardID));
        friends->loadViewIfNeeded();
        return friends;
    }

    // The item's tile, scrolled into sight first as a user would.
    static FriendCell* tile(FriendsVC* friends, int item) {
        friends->cvFriends()->scrollToItem(item);
        return static_cast<FriendCell*>(friends->cvFriends()->cellForItem(item));
    }

    static QStringList names(FriendsVC* friends) {
        QStringList shown;
        for (int item = 0; item < friends->cvFriends()->numberOfItems(); ++item)
            shown.append(tile(friends, item)->mTextName()->text());
        return shown;
    }

    QList<platform::PopoverController*> popovers() const {
        return platform::PopoverController::presentedIn(window.get());
    }
};

TEST_F(FriendsVCTest, NotSignedInTheScreenSaysSoAndAsksNothing) {
    FriendsVC* friends = showFriends();
    ASSERT_EQ(alerts().size(), 1);
    EXPECT_EQ(alerts()[0]->title(), QStringLiteral("Error"));
    EXPECT_EQ(
        alerts()[0]->message(),
        QStringLiteral("Unable to retrieve your friends list. You should be logged in to Game Center."));
    EXPECT_EQ(friends->title(), QStringLiteral("Friends"));
    EXPECT_FALSE(friends->barBtnAddFriends()->isEnabled());
    EXPECT_TRUE(requestsFor("get").empty());
    EXPECT_EQ(friends->cvFriends()->numberOfItems(), 0);
}

// The grid shows the friends under their Game Center aliases; a tile's popover rates the friend (counted once
// per rater by the backend) and removes the friendship, and stays open after either.
TEST_F(FriendsVCTest, APopoverRatesAndRemovesTheFriendOfItsTile) {
    signIn();
    const int alice = befriend(addHost(QStringLiteral("Alice")));
    befriend(addHost(QStringLiteral("Bob")));
    FriendsVC* friends = showFriends();
    waitFor([&] { return friends->cvFriends()->numberOfItems() == 2; });
    EXPECT_EQ(names(friends), (QStringList{"Alice", "Bob"}));
    EXPECT_TRUE(friends->barBtnAddFriends()->isEnabled());
    EXPECT_EQ(requestsFor("get").back().fields.at("status"), "2");

    friends->cvFriends()->tapItem(0);
    ASSERT_EQ(popovers().size(), 1);
    platform::PopoverController* container = popovers().first();
    auto* popover = qobject_cast<PopoverVC*>(container->contentViewController());
    ASSERT_NE(popover, nullptr);
    EXPECT_EQ(container->contentSize(), QSize(180, 140));
    EXPECT_EQ(popover->btnAction()->text(), QStringLiteral("Remove"));
    EXPECT_EQ(popover->viewUserAction(), nullptr);
    EXPECT_EQ(popover->starRating()->rating(), 0.0f);
    ASSERT_NE(friends->currentUser(), nullptr);
    EXPECT_EQ(friends->currentUser()->id().toInt(), alice);

    // Rating twice counts one rating of this rater.
    for (int stars : {4, 3}) {
        const size_t before = requestsFor("rate").size();
        popover->starsSelectionChanged(static_cast<float>(stars));
        waitFor([&] { return requestsFor("rate").size() == before + 1; });
        waitUntilLoaded(friends);
    }
    const devserver::ApiRequest rate = requestsFor("rate").back();
    EXPECT_EQ(rate.fields.at("to"), std::to_string(alice));
    EXPECT_EQ(rate.fields.at("rating_value"), "3");
    EXPECT_EQ(rate.fields.at("chat_room_id"), "0");
    const nlohmann::json tally = server->accounts().ratingsOf(alice).at(0);
    EXPECT_EQ(tally.at("ratings_count"), 1);
    EXPECT_EQ(tally.at("rating_total_value"), 3);
    EXPECT_FLOAT_EQ(friends->currentUser()->getTotalRatings(), 3.0f);

    popover->btnAction()->click();
    waitFor([&] { return friends->cvFriends()->numberOfItems() == 1; });
    EXPECT_EQ(requestsFor("remove").back().fields.at("friend_id"), std::to_string(alice));
    EXPECT_EQ(names(friends), QStringList{"Bob"});
    EXPECT_TRUE(server->friends().friendIds(alice).empty());
    EXPECT_TRUE(container->isPopoverVisible());

    // A refused removal is shown.
    server->setCannedReply("/chatserver/apis/friends.php", 200,
                           R"({"success": false, "data": null, "error": "Not your friend"})");
    popover->btnAction()->click();
    platform::Alert* alert = waitForAlert();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->title(), QStringLiteral("ERROR"));
    EXPECT_EQ(alert->message(), QStringLiteral("Not your friend"));
    EXPECT_EQ(friends->cvFriends()->numberOfItems(), 1);
    alert->tapButton(QStringLiteral("OK"));

    // A failed load drops the friends, without a word.
    const size_t loads = requestsFor("get").size();
    friends->refreshView();
    waitFor([&] { return requestsFor("get").size() == loads + 1; });
    waitUntilLoaded(friends);
    EXPECT_TRUE(friends->currentFriends().isEmpty());
    EXPECT_TRUE(alerts().isEmpty());
}

// The grid keeps to the friends of its last reload, whatever a scroll or a resize asks for: a failed load
// empties it at once, and a reply waits apart while its names are resolved.
TEST_F(FriendsVCTest, TheGridKeepsToTheFriendsItLastLoaded) {
    auto held = holdGameCenter();
    signIn();
    const char* const path = "/chatserver/apis/friends.php";
    server->setCannedReply(path, 200, lazylist::listReply(40));
    FriendsVC* friends = showFriends();
    platform::CollectionView* grid = friends->cvFriends();
    waitFor([&] { return grid->numberOfItems() == 40; });

    server->setCannedReply(path, 200, lazylist::kFailedReply);
    friends->refreshView();
    waitUntilLoaded(friends);
    lazylist::jostle(grid);
    EXPECT_EQ(grid->numberOfItems(), 0);

    server->setCannedReply(path, 200, lazylist::listReply(40));
    friends->refreshView();
    waitFor([&] { return grid->numberOfItems() == 40; });
    held->hold();
    server->setCannedReply(path, 200, lazylist::listReply(2));
    friends->refreshView();
    waitFor([&] { return held->held() == 1; });
    lazylist::jostle(grid);
    EXPECT_EQ(friends->currentFriends().size(), 40);
    held->release();
    waitFor([&] { return grid->numberOfItems() == 2; });
    EXPECT_EQ(friends->currentFriends().size(), 2);
}

// Friends without an account show their name from the network; a Game Center player id in normalised form
// becomes the player's alias, for the first friend of that name only.
TEST_F(FriendsVCTest, FriendsWithoutAnAccountAreNamedByGameCenterWhereItKnowsThem) {
    gameCenter->addPlayer({QStringLiteral("G:2001"), QStringLiteral("Zed"), {}});
    FriendsVC* friends = offScreenFriends();
    friends->processFriendsList(jsonArray(R"([
        {"info": {"id": 5, "name": "G_5", "alias": "Eve", "online": 1}, "mode": "not-joined"},
        {"name": "G_2001", "image_url": ""},
        {"name": "G_2001", "image_url": "https://127.0.0.1:1/face.jpg"},
        {"name": "G_9999", "image_url": ""},
        {"name": "G_9998", "image_url": null},
        {"name": "G_9997"}
    ])"));
    waitFor([&] { return friends->cvFriends()->numberOfItems() == 6; });
    EXPECT_EQ(names(friends), (QStringList{"Eve", "Zed", "G_2001", "G_9999", "G_9998", "G_9997"}));
    // A friend who has not joined is offline whatever its user says.
    EXPECT_EQ(tile(friends, 0)->mImageStatus()->imageName(), QStringLiteral("icon_offline.png"));
    // An empty picture address shows no picture; any other, the placeholder until it loads, also one that
    // is missing.
    EXPECT_TRUE(tile(friends, 1)->mImageFriend()->picture().isNull());
    EXPECT_EQ(tile(friends, 2)->mImageFriend()->imageUrl(),
              QUrl(QStringLiteral("https://127.0.0.1:1/face.jpg")));
    for (int item : {2, 4, 5})
        EXPECT_FALSE(tile(friends, item)->mImageFriend()->picture().isNull()) << item;
    delete friends;
}

// Friends invited into the current room carry a check mark only while the room settings are the picker's
// caller ("MyInvitions" is "TRUE") and the invitation was sent from within that room.
TEST_F(FriendsVCTest, InvitedFriendsAreCheckedOnlyForTheCurrentRoomsSettings) {
    struct Case {
        const char* flag;
        const char* invitations;
        bool checked;
    };
    const Case cases[] = {
        {"TRUE", R"([{"user_to": {"id": 5}, "user_from": {"id": 9, "chat_room_id": 7}}])", true},
        {"FALSE", R"([{"user_to": {"id": 5}, "user_from": {"id": 9, "chat_room_id": 7}}])", false},
        {"TRUE", R"([{"user_to": {"id": 5}, "user_from": {"id": 9, "chat_room_id": 8}}])", false},
        {"TRUE", R"([{"user_to": {"id": 6}, "user_from": {"id": 9, "chat_room_id": 7}}])", false},
        {"TRUE", R"([])", false},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(std::string(test.flag) + " " + test.invitations);
        platform::UserDefaults::standard().setValue(QStringLiteral("MyInvitions"),
                                                    QString::fromLatin1(test.flag));
        auto room = std::make_shared<ChatRoom>();
        room->id.set(7);
        room->userInvitions.set(
            JsonMapper::recordsFromJson<ChatUserInvitations>(jsonArray(test.invitations)));
        delegate->setCurrentChatRoom(room);
        FriendsVC* friends = offScreenFriends();
        friends->processFriendsList(jsonArray(R"([{"info": {"id": 5, "name": "G_5", "alias": "Eve"}}])"));
        waitFor([&] { return friends->cvFriends()->numberOfItems() == 1; });
        EXPECT_EQ(tile(friends, 0)->mImagePicked()->imageName() == FriendCell::checkImage, test.checked);
        delete friends;
    }
}

// The room form picks friends through the friends screen: a second tap deselects a tile, the popover opens on
// selecting only, and leaving the screen hands the selection over in the order it was made.
TEST_F(FriendsVCTest, TheRoomFormGetsTheFriendsPickedWhenThePickerGoesAway) {
    signIn();
    const int alice = befriend(addHost(QStringLiteral("Alice")));
    const int bob = befriend(addHost(QStringLiteral("Bob")));
    auto* form = show<AddRoomVC>(AddRoomVC::storyboardID);
    form->onButtonInvite();
    auto* picker = qobject_cast<FriendsVC*>(navigation->topScreen());
    ASSERT_NE(picker, nullptr);
    EXPECT_TRUE(picker->cvFriends()->allowsMultipleSelection());
    waitFor([&] { return picker->cvFriends()->numberOfItems() == 2; });
    waitUntilLoaded(picker);

    picker->cvFriends()->tapItem(0);
    picker->cvFriends()->tapItem(0);
    EXPECT_EQ(popovers().size(), 1);
    EXPECT_TRUE(picker->cvFriends()->indexPathsForSelectedItems().isEmpty());
    EXPECT_TRUE(tile(picker, 0)->mImagePicked()->imageName().isEmpty());
    picker->cvFriends()->tapItem(1);
    picker->cvFriends()->tapItem(0);
    EXPECT_EQ(tile(picker, 0)->mImagePicked()->imageName(), FriendCell::checkImage);
    for (platform::PopoverController* popover : popovers())
        popover->dismissPopoverAnimated(false);

    navigation->popScreen(false);
    ASSERT_TRUE(form->invitedFriends().has_value());
    EXPECT_EQ(*form->invitedFriends(), (QVariantList{bob, alice}));
}

// The room settings pick friends to invite: friends already invited from the room are checked, and the
// friends picked are invited into the room on the backend when the picker goes away.
TEST_F(FriendsVCTest, TheRoomSettingsInviteTheFriendsPicked) {
    signIn();
    const int alice = befriend(addHost(QStringLiteral("Alice")));
    const int bob = befriend(addHost(QStringLiteral("Bob")));
    const int roomId = addRoom(me, 3, "Hangout", 5);
    auto room = std::make_shared<ChatRoom>();
    room->id.set(roomId);
    room->topic.set(QStringLiteral("Hangout"));
    room->userInvitions.set(JsonMapper::recordsFromJson<ChatUserInvitations>(
        QJsonDocument::fromJson(
            QStringLiteral(R"([{"user_to": {"id": %1}, "user_from": {"id": %2, "chat_room_id": %3}}])")
                .arg(bob)
                .arg(me)
                .arg(roomId)
                .toUtf8())
            .array()));
    delegate->setCurrentChatRoom(room);
    auto* settings = show<EditRoomVC>(EditRoomVC::storyboardID);
    settings->onBtnInviteTapped();
    auto* picker = qobject_cast<FriendsVC*>(navigation->topScreen());
    ASSERT_NE(picker, nullptr);
    waitFor([&] { return picker->cvFriends()->numberOfItems() == 2; });
    waitUntilLoaded(picker);
    EXPECT_TRUE(tile(picker, 0)->mImagePicked()->imageName().isEmpty());
    EXPECT_EQ(tile(picker, 1)->mImagePicked()->imageName(), FriendCell::checkImage);

    picker->cvFriends()->tapItem(0);
    for (platform::PopoverController* popover : popovers())
        popover->dismissPopoverAnimated(false);
    navigation->popScreen(false);
    platform::Alert* alert = waitForAlert();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->message(), QStringLiteral("Sent invitation to 1 users"));
    const nlohmann::json received = server->friends().invitations(alice);
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received.at(0).at("chat_room").at("id"), roomId);
    EXPECT_TRUE(server->friends().invitations(bob).empty());
}

// A picker hands its selection over on every disappearance, also an empty one and also when another screen
// covers it.
TEST_F(FriendsVCTest, APickerReportsEvenAnEmptySelectionEachTimeItGoesAway) {
    RecordingPicker caller;
    FriendsVC* picker = show<FriendsVC>(FriendsVC::storyboardID,
                                        [&caller](FriendsVC& screen) { screen.setPickerDelegate(&caller); });
    EXPECT_TRUE(picker->cvFriends()->allowsMultipleSelection());
    EXPECT_EQ(picker->cvFriends()->numberOfItems(), 0);
    for (qsizetype times : {1, 2}) {
        navigation->pushScreen(new platform::Screen, false);
        EXPECT_EQ(caller.picks, QList<qsizetype>(times, 0));
        navigation->popScreen(false);
    }
}
