/*
 * Checks the room settings screen against the development backend. Each test signs a session in,
 * adds Alice and Bob as hosts, and builds rooms on the backend. It then enters a room through the
 * join hand-off and opens the settings screen on top of a new lobby stack. It covers what a host
 * and a guest see, and kicks, bans and un-bans from a user's popover. It also covers ratings,
 * friend requests and invitations, and a Pocketmine server room whose VPN and leave run as the
 * screen comes and goes. Backend effects are read back from the fixture server's recorded requests
 * and its account and room state.
 */
#include "screens/lobby/EditRoomVC.h"

#include "HostingFixture.h"
#include "app/JoinHandOff.h"
#include "backend/CacheController.h"
#include "model/ChatRoom.h"
#include "model/ChatUserFriend.h"
#include "model/ChatUserPermission.h"
#include "model/JsonMapper.h"
#include "platform/UserDefaults.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/PopoverController.h"
#include "platform/ui/StarRatingView.h"
#include "screens/common/FriendCell.h"
#include "screens/common/PopoverVC.h"
#include "support/FakeTunnelProvider.h"
#include "vpn/VPNManager.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <csignal>

// Each test starts with a signed-in session plus two other hosts, Alice and Bob, whose ids the
// tests pass to the backend helpers.
class EditRoomVCTest : public HostingFixture {
protected:
    // The base fixture is set up first, so signing in and adding hosts go to the backend it
    // starts.
    void SetUp() override {
        HostingFixture::SetUp();
        myId = signInSession();
        alice = addHost(QStringLiteral("Alice"));
        bob = addHost(QStringLiteral("Bob"));
    }

    // Enters the room as the signed-in user through the join hand-off, so the session's room is the
    // backend's.
    void enter(int room) {
        // The lambdas capture this flag by reference, and waitFor spins the event loop until the
        // hand-off's completion sets it. The error callback ignores the failure, so a refused join
        // never sets it.
        bool entered = false;
        ChatAPIHandler::sharedAPIClient().joinRoom(
            room, true, 1,
            [&](const QJsonValue& data) { handleJoinRoom(data.toObject(), [&] { entered = true; }); },
            [](const BackendError&) {});
        // Entering again after someone else joins refreshes the session's room, so its user list
        // includes that person.
        waitFor([&] { return entered; });
    }

    // The settings screen over the lobby of the session's room.
    EditRoomVC* showSettings() {
        // Each call builds a new stack with an empty lobby as its root. A later call therefore
        // gives a fresh settings screen that reads the session's room anew, and the un-ban step
        // depends on this.
        auto* lobby = new platform::Screen;
        navigation = new platform::NavigationController(lobby);
        window->setRootScreen(navigation);
        auto* settings =
            qobject_cast<EditRoomVC*>(platform::Storyboard::main().instantiate(QStringLiteral("EditRoomVC")));
        navigation->pushScreen(settings, false);
        waitUntilLoaded(settings);
        return settings;
    }

    // Finds a user's item by reading currentUsers at each grid index, so it relies on both being
    // in the same order. For example, with currentUsers holding me, Alice and Bob, Alice's tile is
    // 1. It returns -1 once the user has left the grid, which tests use to see a kick or ban.
    int tileOf(EditRoomVC* screen, int userId) {
        for (int item = 0; item < screen->colUsers()->numberOfItems(); ++item) {
            if (screen->currentUsers().at(item)->id().toInt() == userId) {
                return item;
            }
        }
        return -1;
    }

    // Returns the content of the most recently presented popover. It returns null when the tap
    // presents none, as with the user's own tile.
    PopoverVC* openPopover(EditRoomVC* screen, int userId) {
        screen->colUsers()->tapItem(tileOf(screen, userId));
        waitUntilLoaded(screen);
        const auto popovers = platform::PopoverController::presentedIn(window.get());
        return popovers.isEmpty() ? nullptr
                                  : qobject_cast<PopoverVC*>(popovers.last()->contentViewController());
    }

    // These are zero until SetUp assigns the backend ids.
    int myId = 0;
    int alice = 0;
    int bob = 0;
};

TEST_F(EditRoomVCTest, TheHostSeesTheSettingsAndSavesTheSwitchesWithFourSlots) {
    // The screen itself sets this default to "TRUE" when it opens, which the first expectation
    // checks.
    platform::UserDefaults::standard().setValue(QStringLiteral("MyInvitions"), QStringLiteral("FALSE"));
    const int room = addRoom(myId, 3, "Talk", 8, true, false);
    enter(room);
    server->rooms().join(alice, room, {});
    enter(room);
    EditRoomVC* settings = showSettings();

    EXPECT_EQ(platform::UserDefaults::standard().string(QStringLiteral("MyInvitions")),
              QStringLiteral("TRUE"));
    EXPECT_EQ(settings->title(), QStringLiteral("Settings"));
    EXPECT_EQ(settings->lblTitle()->text(), QStringLiteral("Talk"));
    EXPECT_EQ(settings->lblBottom()->text(), QStringLiteral("Hosted by Local Hero"));
    EXPECT_TRUE(settings->switchPrivate()->isChecked());
    EXPECT_TRUE(settings->switchVoice()->isChecked());
    EXPECT_TRUE(settings->switchPrivate()->isEnabled());
    EXPECT_TRUE(settings->switchVoice()->isEnabled());
    EXPECT_FALSE(settings->viewControllerPanel()->isHidden());
    EXPECT_EQ(settings->colUsers()->numberOfItems(), 2);
    auto* aliceTile = static_cast<FriendCell*>(settings->colUsers()->cellForItem(tileOf(settings, alice)));
    EXPECT_EQ(aliceTile->mTextName()->text(), QStringLiteral("Alice"));

    // Unchecking "private" is sent as public=1 and unchecking voice as voice_enabled=0, as the
    // fields of the last edit request show.
    settings->switchPrivate()->setChecked(false);
    settings->switchVoice()->setChecked(false);
    settings->barBtnDone()->click();
    // Done pops the screen only after the save succeeds, so waiting for the top screen to change
    // waits for the request.
    waitFor([&] { return navigation->topScreen() != settings; });
    const devserver::ApiRequest edit = requestsFor("edit").back();
    EXPECT_EQ(edit.fields.at("slots"), "4");
    EXPECT_EQ(edit.fields.at("public"), "1");
    EXPECT_EQ(edit.fields.at("voice_enabled"), "0");
    EXPECT_EQ(edit.fields.at("survival"), "0");
    EXPECT_EQ(edit.fields.at("topic"), "Talk");
    // A successful save marks the session's room dirty. The guest test checks that a refused save
    // leaves it clean.
    EXPECT_TRUE(delegate->currentChatRoom()->isDirty());
}

TEST_F(EditRoomVCTest, AGuestHasNoHostPanelAndTheBackendRefusesTheirSettings) {
    const int room = addRoom(alice, 3, "Alice's talk", 4);
    server->rooms().join(alice, room, {});
    enter(room);
    EditRoomVC* settings = showSettings();
    // For a guest, the host panel is hidden and its height and top constraints collapse to zero.
    EXPECT_TRUE(settings->viewControllerPanel()->isHidden());
    EXPECT_EQ(settings->controllerPanelHeight(), 0);
    EXPECT_EQ(settings->controllerPanelTop(), 0);
    // What the guest may not change is shown disabled.
    EXPECT_FALSE(settings->switchPrivate()->isEnabled());
    EXPECT_FALSE(settings->switchVoice()->isEnabled());

    // The guest's Done is still sent. The backend's refusal comes back as an "Error" alert with
    // its message, and the screen stays on top.
    settings->barBtnDone()->click();
    platform::Alert* refused = waitForAlert();
    ASSERT_NE(refused, nullptr);
    EXPECT_EQ(refused->title(), QStringLiteral("Error"));
    EXPECT_EQ(refused->message(), QStringLiteral("Only the room's host can do that"));
    EXPECT_EQ(navigation->topScreen(), settings);
    EXPECT_FALSE(delegate->currentChatRoom()->isDirty());
    refused->tapButton(QStringLiteral("OK"));

    // A guest's popover has no kick or ban, and asking for them anyway is refused before anything is sent.
    PopoverVC* popover = openPopover(settings, alice);
    ASSERT_NE(popover, nullptr);
    EXPECT_EQ(popover->viewUserAction(), nullptr);
    // The guest's popover is shorter than the host's 180 by 190, since it has no row of user
    // actions.
    EXPECT_EQ(platform::PopoverController::presentedIn(window.get()).last()->contentSize(), QSize(180, 140));
    // The kick and ban handlers are called through member pointers because the guest's popover has
    // no buttons for them. Each alert is answered before the next call, so waitForAlert returns
    // the new one.
    for (auto action : {&EditRoomVC::onKickUser, &EditRoomVC::onBanUser}) {
        (settings->*action)();
        platform::Alert* permission = waitForAlert();
        EXPECT_EQ(permission->title(), QStringLiteral("Permission"));
        EXPECT_EQ(permission->message(), QStringLiteral("You don't have enough permission to do the action"));
        permission->tapButton(QStringLiteral("OK"));
    }
    EXPECT_TRUE(requestsFor("permission").empty());
    EXPECT_EQ(settings->colUsers()->numberOfItems(), 2);
}

TEST_F(EditRoomVCTest, TheHostKicksBansAndLiftsABanFromTheUsersPopover) {
    const int room = addRoom(myId, 3, "Talk", 6);
    enter(room);
    server->rooms().join(alice, room, {});
    server->rooms().join(bob, room, {});
    // A rating of 4 from the signed-in user to Alice, which the popover's stars show.
    server->accounts().rate(myId, alice, 1, 4);
    enter(room);
    EditRoomVC* settings = showSettings();
    ASSERT_EQ(settings->colUsers()->numberOfItems(), 3);

    // The own tile opens nothing.
    settings->colUsers()->tapItem(tileOf(settings, myId));
    EXPECT_TRUE(platform::PopoverController::presentedIn(window.get()).isEmpty());

    PopoverVC* popover = openPopover(settings, alice);
    ASSERT_NE(popover, nullptr);
    EXPECT_EQ(platform::PopoverController::presentedIn(window.get()).last()->contentSize(), QSize(180, 190));
    EXPECT_EQ(popover->btnAction()->text(), QStringLiteral("Add as friend"));
    EXPECT_EQ(popover->btnBanUser()->text(), QStringLiteral("Ban User"));
    EXPECT_EQ(popover->starRating()->rating(), 4.0f);

    // A kick only tells the lobby: the grid loses the user, the backend hears nothing, and the popover of
    // the user who is gone closes.
    popover->btnKickUser()->click();
    EXPECT_EQ(tileOf(settings, alice), -1);
    EXPECT_TRUE(requestsFor("permission").empty());
    waitFor([&] { return platform::PopoverController::presentedIn(window.get()).isEmpty(); });

    // A tap outside the popover, on the grid's empty corner, closes it.
    openPopover(settings, bob);
    QWidget* grid = settings->colUsers()->viewport();
    // The point is 4 px in from the bottom-right corner of the grid's viewport. It is asserted to
    // lie outside the popover's panel, so the click counts as outside.
    const QPoint corner = grid->mapTo(window.get(), QPoint(grid->width() - 4, grid->height() - 4));
    ASSERT_FALSE(
        platform::PopoverController::presentedIn(window.get()).last()->panelGeometry().contains(corner));
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, corner);
    EXPECT_TRUE(platform::PopoverController::presentedIn(window.get()).isEmpty());
    popover = openPopover(settings, bob);
    popover->btnBanUser()->click();
    waitFor([&] { return tileOf(settings, bob) == -1; });
    // Permission type 0 is the ban, and its id is the "perm" field of the ban request.
    const auto ban = CacheController::getInstance().getPermissionFromType(0);
    EXPECT_EQ(requestsFor("permission").back().fields.at("perm"), std::to_string(ban->id().toInt()));
    EXPECT_TRUE(server->accounts().isBanned(room, bob));
    waitFor([&] { return platform::PopoverController::presentedIn(window.get()).isEmpty(); });

    // A banned user's popover offers the un-ban, which lets them back in.
    const std::shared_ptr<ChatUser> banned = JsonMapper::recordFromJson<ChatUser>(
        QJsonDocument::fromJson(QByteArray::fromStdString(server->accounts().userInfo(bob).dump())).object());
    banned->permission.set(ban->id());
    settings->colUsers()->reloadData();
    delegate->currentChatRoom()->usersInRoom.set({banned});
    EditRoomVC* again = showSettings();
    popover = openPopover(again, bob);
    EXPECT_EQ(popover->btnBanUser()->text(), QStringLiteral("Unban User"));
    popover->btnBanUser()->click();
    waitFor([&] { return tileOf(again, bob) == -1; });
    EXPECT_FALSE(server->accounts().isBanned(room, bob));
}

TEST_F(EditRoomVCTest, RatingAndFriendRequestGoToTheBackendAndTheRequestIsConfirmed) {
    const int room = addRoom(myId, 3, "Talk", 6);
    enter(room);
    server->rooms().join(alice, room, {});
    enter(room);
    EditRoomVC* settings = showSettings();
    PopoverVC* popover = openPopover(settings, alice);
    ASSERT_NE(popover, nullptr);

    platform::StarRatingView* stars = popover->starRating();
    // The x coordinate of the third star's middle, taking 15 px at each side as margin. For a
    // width of 130 the star band is 100 px, so x is 15 + 100 × 2.5 / 5 = 65. That is 50 px into
    // the band, within the third 20 px star, so the rating sent is 3.
    const int third = static_cast<int>(15 + (stars->width() - 30) * 2.5 / 5);
    QTest::mousePress(stars, Qt::LeftButton, {}, QPoint(third, stars->height() / 2));
    QTest::mouseRelease(stars, Qt::LeftButton, {}, QPoint(third, stars->height() / 2));
    waitFor([&] { return !requestsFor("rate").empty(); });
    waitUntilLoaded(settings);
    const devserver::ApiRequest rate = requestsFor("rate").back();
    EXPECT_EQ(rate.fields.at("to"), std::to_string(alice));
    EXPECT_EQ(rate.fields.at("rating_value"), "3");
    EXPECT_EQ(rate.fields.at("chat_room_id"), std::to_string(room));
    // The rating's reply updates the screen's current user, who now holds one rating.
    EXPECT_EQ(settings->currentUser()->ratings().size(), 1);

    // The request goes out, and the screen says so.
    popover->btnAction()->click();
    waitFor([&] { return platform::PopoverController::presentedIn(window.get()).isEmpty(); });
    EXPECT_EQ(requestsFor("add").back().fields.at("source"), "4");
    EXPECT_EQ(server->friends().requests(alice).size(), 1u);
    // Sending the request closes the popover first, then the screen confirms with an alert.
    answerAlert(QStringLiteral("Friend Request"), QStringLiteral("Invitation Sent"));
}

TEST_F(EditRoomVCTest, InvitationsGoOnlyToPickedFriendsWithAnAccount) {
    const int room = addRoom(myId, 3, "Talk", 6);
    enter(room);
    EditRoomVC* settings = showSettings();

    // An empty pick does nothing. The zero wait lets posted events run, so a queued alert would
    // have appeared.
    settings->friendPicked({});
    QTest::qWait(0);
    EXPECT_TRUE(alerts().isEmpty());

    auto outsider = std::make_shared<ChatUserFriend>();
    outsider->name.set(QStringLiteral("Fb friend"));
    // A friend with no account info counts as not joined. When nobody in the pick has one, the
    // screen alerts and sends nothing.
    settings->friendPicked({outsider});
    platform::Alert* none = waitForAlert();
    EXPECT_EQ(none->title(), QStringLiteral("Invitation"));
    EXPECT_EQ(none->message(), QStringLiteral("None of users are joining the app"));
    none->tapButton(QStringLiteral("OK"));
    EXPECT_TRUE(requestsFor("sendinvite").empty());

    // The outsider is skipped and only the two entries with account ids are invited. They go as a
    // JSON array of the ids as strings, in the order picked.
    RecordList<ChatUserFriend> picked{outsider};
    for (int id : {alice, bob}) {
        auto entry = std::make_shared<ChatUserFriend>();
        entry->info.set(std::make_shared<ChatUser>());
        entry->info()->id.set(id);
        picked.append(entry);
    }
    settings->friendPicked(picked);
    platform::Alert* sent = waitForAlert();
    EXPECT_EQ(sent->message(), QStringLiteral("Sent invitation to 2 users"));
    EXPECT_EQ(requestsFor("sendinvite").back().fields.at("user_to_ids"),
              nlohmann::json({std::to_string(alice), std::to_string(bob)}).dump());
}

TEST_F(EditRoomVCTest, APocketMineRoomIsTheWholeStayWithTheVPNToTheServerAndALeaveOnTheWayOut) {
    // Without a tunnel provider to begin with.
    platform::UserDefaults::standard().remove(
        platform::tunnel::TunnelConnection::providerProgramKey(VPNManager::providerBundleIdentifier));
    bool entered = false;
    ChatAPIHandler::sharedAPIClient().joinPMServerRoom(
        8, [&](const QJsonValue& data) { handleJoinRoom(data.toObject(), [&] { entered = true; }); },
        [](const BackendError&) {});
    waitFor([&] { return entered; });
    const std::shared_ptr<ChatRoom> room = delegate->currentChatRoom();
    ASSERT_TRUE(room && room->pm_server());
    // The host is cleared here, and the checks below show the settings screen making the signed-in
    // user the host.
    room->host.set(nullptr);
    EditRoomVC* stay = showSettings();

    EXPECT_EQ(stay->title(), QStringLiteral("Pocketmine Server"));
    EXPECT_EQ(stay->lblTitle()->text(), QStringLiteral("localhost"));
    EXPECT_TRUE(stay->viewControllerPanel()->isHidden());
    EXPECT_EQ(stay->controllerPanelHeight(), 0);
    EXPECT_EQ(stay->barBtnDone(), nullptr);
    // The session's room counts the user as its host, so the popover would offer kick and ban.
    ASSERT_TRUE(room->host());
    EXPECT_EQ(room->host()->id().toInt(), myId);

    // The VPN goes to the server itself, its name looked up; without a tunnel provider here it fails aloud.
    platform::Alert* vpn = waitForAlert();
    ASSERT_NE(vpn, nullptr);
    EXPECT_EQ(vpn->title(), QStringLiteral("ERROR"));
    ASSERT_NE(stay->vpnManager(), nullptr);
    const QVariantMap options = stay->vpnManager()->options();
    EXPECT_EQ(options.value(VPNManager::optionKey("server-type")).toInt(), 1);
    EXPECT_EQ(options.value(VPNManager::optionKey("chat-identifier")).toInt(), 8);
    EXPECT_EQ(options.value(VPNManager::optionKey("source-address")).toString(), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(options.value(VPNManager::optionKey("source-port")).toInt(), 19133);
    vpn->tapButton(QStringLiteral("OK"));
    waitUntilLoaded(stay);

    // The hub id is read before the pop because the leave request sends it as "sID".
    const QString hub = room->hub_id();
    // Popping the screen ends the stay, which sends the leave for server 8.
    navigation->popScreen(false);
    waitFor([&] { return !requestsFor("leavepm").empty(); });
    const devserver::ApiRequest leave = requestsFor("leavepm").back();
    EXPECT_EQ(leave.fields.at("pmserver_id"), "8");
    EXPECT_EQ(leave.fields.at("sID"), hub.toStdString());
    rooms.emplace_back(myId, room->id().toInt());

    // With a tunnel provider the VPN comes up and the screen says how to reach the game; the tunnel going
    // down is said too, and a leave the backend refuses.
    testsupport::FakeTunnelProvider::setUpFor(VPNManager::providerBundleIdentifier);
    testsupport::FakeTunnelProvider::script("");
    entered = false;
    ChatAPIHandler::sharedAPIClient().joinPMServerRoom(
        8, [&](const QJsonValue& data) { handleJoinRoom(data.toObject(), [&] { entered = true; }); },
        [](const BackendError&) {});
    waitFor([&] { return entered; });
    rooms.emplace_back(myId, delegate->currentChatRoom()->id().toInt());
    EditRoomVC* second = showSettings();
    platform::Alert* ready = waitForAlert();
    ASSERT_NE(ready, nullptr);
    EXPECT_EQ(ready->title(), QStringLiteral("All Set!"));
    EXPECT_TRUE(ready->message().endsWith(QStringLiteral(
        "select \u2018Veltrano\u2019 from the list. If the game does not appear, restart Minecraft PE.")));
    ready->tapButton(QStringLiteral("OK"));
    const std::optional<pid_t> provider = testsupport::FakeTunnelProvider::runningPid();
    ASSERT_TRUE(provider);
    ::kill(*provider, SIGTERM);
    platform::Alert* down = waitForAlert();
    ASSERT_NE(down, nullptr);
    EXPECT_EQ(down->title(), QStringLiteral("ERROR"));
    EXPECT_TRUE(down->message().endsWith(
        QStringLiteral("You can try to reconnect manually by going to Settings->VPN.")));
    down->tapButton(QStringLiteral("OK"));
    waitUntilLoaded(second);

    // The canned failure for the chats endpoint makes the next leave fail. Pushing another screen
    // over the settings ends the stay, and the backend's error text is shown.
    server->setCannedReply("/chatserver/apis/chats.php", 200,
                           R"({"success": false, "data": null, "error": "Not in this server"})");
    navigation->pushScreen(new platform::Screen, false);
    answerAlert(QStringLiteral("ERROR"), QStringLiteral("Not in this server"));
}

TEST_F(EditRoomVCTest, ABanTheBackendRefusesLeavesTheUserAndThePopover) {
    const int room = addRoom(alice, 3, "Alice's talk", 4);
    server->rooms().join(alice, room, {});
    server->rooms().join(bob, room, {});
    enter(room);
    // The screen takes the user for the host; the backend knows better.
    delegate->currentChatRoom()->host.set(me);
    EditRoomVC* settings = showSettings();
    PopoverVC* popover = openPopover(settings, bob);
    ASSERT_NE(popover, nullptr);
    ASSERT_NE(popover->btnBanUser(), nullptr);

    popover->btnBanUser()->click();
    platform::Alert* refused = waitForAlert();
    ASSERT_NE(refused, nullptr);
    EXPECT_EQ(refused->title(), QStringLiteral("ERROR"));
    EXPECT_EQ(refused->message(), QStringLiteral("Only the room's host can do that"));
    // After the refusal, Bob keeps his tile, stays unbanned, and his popover stays open.
    EXPECT_NE(tileOf(settings, bob), -1);
    EXPECT_FALSE(server->accounts().isBanned(room, bob));
    EXPECT_EQ(platform::PopoverController::presentedIn(window.get()).size(), 1);
}
