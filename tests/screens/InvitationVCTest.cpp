/*
 * Tests the invitation and friend-request lists, both driven as AnswerListVC, and their row cells
 * against the devserver's friends store. The helpers work together: inviteFromAlice opens a room
 * for a player and invites the signed-in user, show brings up a list by storyboard id, and
 * waitForRows waits for the rows and the end of loading. tap presses Accept or Decline on a row
 * and gives the confirmation. The tests then answer that alert and check the requests recorded per
 * action and the backend's state. Some tests hold back the alias look-ups to tap a list while it
 * reloads.
 */
#include "screens/people/InvitationVC.h"

#include "LobbyScreenFixture.h"
#include "app/HomeVC.h"
#include "model/ChatUserFriend.h"
#include "model/ChatUserInvitations.h"
#include "model/JsonMapper.h"
#include "platform/NotificationCenter.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/TableView.h"
#include "screens/people/FriendRequestTVCell.h"
#include "screens/people/FriendRequestVC.h"
#include "screens/people/InvitationTVCell.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QScopeGuard>

// The invitations and the friend requests of the signed-in user, as other players send them on the devserver;
// an accepted invitation goes into the room's lobby with real switches on loopback.
class InvitationVCTest : public LobbyScreenFixture {
protected:
    // Both lists put their rows in section 0, and the static_cast takes each row to be an
    // AnswerTVCell.
    static AnswerTVCell* cellAt(AnswerListVC* list, int row) {
        return static_cast<AnswerTVCell*>(list->table()->cellForRow({0, row}));
    }

    // Waits for the list to show that many rows, the loading view gone.
    static void waitForRows(AnswerListVC* list, int rows) {
        // The single section and the row count must hold at the same time; waitUntilLoaded then
        // checks that the loading view is gone.
        waitFor(
            [&] { return list->table()->numberOfSections() == 1 && list->table()->numberOfRows(0) == rows; });
        waitUntilLoaded(list);
    }

    // Alice invites the signed-in user into her open room of the category.
    int inviteFromAlice(Player& alice, int category, const std::string& topic) {
        const int room = hostedRoom(alice.id, category, topic);
        // The signed-in user is the only invitee.
        server->friends().invite(alice.id, room, {me});
        return room;
    }

    // Taps Accept or Decline on the row and gives the confirmation alert.
    platform::Alert* tap(QPushButton* (AnswerTVCell::*button)() const, AnswerListVC* list, int row) {
        (cellAt(list, row)->*button)()->click();
        return waitForAlert();
    }
};

// Turns the JSON into text and hands it to JsonMapper, so the cells get records parsed like any
// other JSON data.
template <typename Record> std::shared_ptr<Record> recordOf(const nlohmann::json& row) {
    return JsonMapper::recordFromData<Record>(QByteArray::fromStdString(row.dump()));
}

TEST_F(InvitationVCTest, CellsShowTheAnswerButtonsOrTheAnswerGivenByStatus) {
    const nlohmann::json sender = {{"id", 7}, {"name", "G_steve"}, {"online", 1}};
    // An accepted invitation keeps its buttons; 2 and 3 are settled.
    const struct {
        int status;
        const char* label; // nullptr: the buttons show
    } invitations[] = {{0, nullptr}, {1, nullptr}, {2, "Rejected"}, {3, "New Invitation"}};
    // One cell is reused across statuses, so each setInvitation must also undo what the status
    // before it showed.
    InvitationTVCell invitationCell;
    for (const auto& entry : invitations) {
        SCOPED_TRACE(entry.status);
        invitationCell.setInvitation(recordOf<ChatUserInvitations>({{"id", 1},
                                                                    {"status", entry.status},
                                                                    {"user_from", sender},
                                                                    {"chat_room", {{"topic", "Castle"}}}}));
        EXPECT_EQ(invitationCell.lblUsername()->text(), QStringLiteral("G_steve"));
        EXPECT_EQ(invitationCell.lblRoomname()->text(), QStringLiteral("invites you to join a Castle"));
        // "online" 1 picks the online icon; the friend-request rows below have "online" 0 and are
        // expected to show no image.
        EXPECT_EQ(invitationCell.imgStatus()->imageName(), QStringLiteral("icon_online.png"));
        EXPECT_EQ(invitationCell.btnAccept()->isHidden(), entry.label != nullptr);
        EXPECT_EQ(invitationCell.btnDecline()->isHidden(), entry.label != nullptr);
        EXPECT_EQ(invitationCell.lblStatus()->isHidden(), entry.label == nullptr);
        if (entry.label) {
            EXPECT_EQ(invitationCell.lblStatus()->text(), QLatin1String(entry.label));
        }
    }

    const struct {
        int status;
        const char* label;
    } requests[] = {{0, nullptr}, {1, nullptr}, {2, "Accepted"}, {5, "Rejected"}, {-1, "Rejected"}};
    FriendRequestTVCell requestCell;
    for (const auto& entry : requests) {
        SCOPED_TRACE(entry.status);
        nlohmann::json offline = sender;
        offline["alias"] = "Steve";
        offline["online"] = 0;
        requestCell.setChatFriend(recordOf<ChatUserFriend>({{"status", entry.status}, {"info", offline}}));
        // Once an alias is set, the request row shows it instead of the name.
        EXPECT_EQ(requestCell.lblUsername()->text(), QStringLiteral("Steve"));
        EXPECT_EQ(requestCell.lblRoomname()->text(), QStringLiteral("Wants to be friends with you"));
        EXPECT_EQ(requestCell.imgStatus()->imageName(), QString());
        EXPECT_EQ(requestCell.btnAccept()->isHidden(), entry.label != nullptr);
        EXPECT_EQ(requestCell.lblStatus()->isHidden(), entry.label == nullptr);
        if (entry.label) {
            EXPECT_EQ(requestCell.lblStatus()->text(), QLatin1String(entry.label));
        }
    }

    // A sender the backend no longer names leaves the row's name empty rather than failing.
    invitationCell.setInvitation(recordOf<ChatUserInvitations>({{"id", 2}, {"status", 0}}));
    EXPECT_EQ(invitationCell.lblUsername()->text(), QString());
}

TEST_F(InvitationVCTest, WithoutASignedInUserTheListsAndTheBanListSaySoAndAskNothing) {
    // A second manager takes the shared instance's place. It uses the same API client and keychain
    // store and is never signed in.
    AuthenticationManager signedOut(ChatAPIHandler::sharedAPIClient(), SharedKeychain(keychainStore));
    AuthenticationManager::setSharedInstance(&signedOut);
    // Sums the requests the invitation, request and ban lists would send.
    const auto asked = [] {
        return requestsFor("getInvitations").size() + requestsFor("getrequests").size() +
               requestsFor("getbanned").size();
    };
    const std::size_t askedBefore = asked();
    const struct {
        const char* identifier;
        const char* message;
    } lists[] = {
        {"InviteVC", "Unable to retrieve invitations. You should be logged in to Game Center."},
        {"RequestVC", "Unable to retrieve requests. You should be logged in to Game Center."},
        {"BanListVC", "Unable to retrieve ban list. You should be logged in to Game Center."},
    };
    for (const auto& list : lists) {
        SCOPED_TRACE(list.identifier);
        // Shown only by storyboard identifier, as the base screen type, because only the alert
        // each screen opens is checked.
        show<platform::Screen>(QLatin1String(list.identifier));
        platform::Alert* alert = waitForAlert();
        ASSERT_NE(alert, nullptr);
        EXPECT_EQ(alert->title(), QStringLiteral("Error"));
        EXPECT_EQ(alert->message(), QLatin1String(list.message));
        EXPECT_EQ(alert->buttonTitles(), QStringList{QStringLiteral("OK")});
        alert->tapButton(QStringLiteral("OK"));
    }
    // The replacement is cleared before signedOut, a local, goes away.
    AuthenticationManager::setSharedInstance(nullptr);
    // No list asked the backend anything while signed out.
    EXPECT_EQ(asked(), askedBefore);
}

TEST_F(InvitationVCTest, NoSendsNothingAndADeclinedInvitationIsGoneFromTheBackend) {
    Player& alice = addPlayer(QStringLiteral("Alice"));
    inviteFromAlice(alice, 3, "Redstone talk");
    auto* invitations = show<InvitationVC>(InvitationVC::storyboardID);
    EXPECT_EQ(invitations->title(), QStringLiteral("Invitations"));
    waitForRows(invitations, 1);
    EXPECT_EQ(cellAt(invitations, 0)->lblUsername()->text(), QStringLiteral("Alice"));
    EXPECT_EQ(cellAt(invitations, 0)->lblRoomname()->text(),
              QStringLiteral("invites you to join a Redstone talk"));

    // Either button opens a confirmation, and No answers it without sending a request.
    for (auto button : {&AnswerTVCell::btnAccept, &AnswerTVCell::btnDecline}) {
        platform::Alert* alert = tap(button, invitations, 0);
        ASSERT_NE(alert, nullptr);
        EXPECT_EQ(alert->title(), QStringLiteral("Invitation"));
        EXPECT_EQ(alert->buttonTitles(), (QStringList{QStringLiteral("No"), QStringLiteral("Yes")}));
        alert->tapButton(QStringLiteral("No"));
    }
    // Lets queued work run, so any request No had started would be recorded before the checks.
    QTest::qWait(0);
    EXPECT_TRUE(requestsFor("acceptinvite").empty());
    EXPECT_TRUE(requestsFor("declineinvite").empty());

    platform::Alert* decline = tap(&AnswerTVCell::btnDecline, invitations, 0);
    // The tag tells the list which answer the alert stands for.
    EXPECT_EQ(decline->tag(), AnswerListVC::declineAlertTag);
    EXPECT_EQ(decline->message(), QStringLiteral("Will you reject the invitation?"));
    decline->tapButton(QStringLiteral("Yes"));
    // The declined row is gone once the list has reloaded.
    waitForRows(invitations, 0);
    EXPECT_EQ(requestsFor("declineinvite").size(), 1U);
    EXPECT_TRUE(server->friends().invitations(me).empty());
    EXPECT_TRUE(lobbyOnShow() == false);
}

// The row as the list lays it out gives the room's name the height its letters need, the underscores below
// the line included, and the buttons theirs, with the desktop's font at a size users choose.
TEST_F(InvitationVCTest, ARowGivesTheRoomNameAndTheButtonsTheHeightTheyNeed) {
    const QFont desktopFont = QApplication::font();
    QFont larger = desktopFont;
    // 1.5 times the desktop size, so 9 points become 13.5.
    larger.setPointSizeF(desktopFont.pointSizeF() * 1.5);
    QApplication::setFont(larger);
    // Puts the desktop font back however the test ends, early returns of failed ASSERTs included.
    const auto restore = qScopeGuard([&] { QApplication::setFont(desktopFont); });
    Player& alice = addPlayer(QStringLiteral("Alice"));
    // Underscores sit below the baseline, so a label only as tall as the letters above the line
    // would cut them off.
    inviteFromAlice(alice, 3, "my_under_score_world_name");
    auto* invitations = show<InvitationVC>(InvitationVC::storyboardID);
    waitForRows(invitations, 1);
    AnswerTVCell* cell = cellAt(invitations, 0);
    QLabel* name = cell->lblRoomname();
    ASSERT_TRUE(name->isVisible());
    ASSERT_TRUE(name->text().endsWith(QLatin1String("my_under_score_world_name")));
    // heightForWidth gives the height the wrapped text needs at the label's width. The laid-out
    // label must be at least that tall and lie inside the row.
    EXPECT_GE(name->height(), name->heightForWidth(name->width()));
    EXPECT_TRUE(cell->rect().contains(name->geometry()));
    for (QPushButton* button : {cell->btnAccept(), cell->btnDecline()}) {
        // Each button gets the same check against its minimum size hint.
        EXPECT_GE(button->height(), button->minimumSizeHint().height());
        EXPECT_TRUE(cell->rect().contains(button->geometry()));
    }
}

// A reloaded list shows its rows once the senders' aliases are in; until then a tap answers the invitation
// the row still shows. An answer the backend refuses says nothing.
TEST_F(InvitationVCTest, AnAnswerGoesToTheInvitationItsRowShowsAndARefusalSaysNothing) {
    // The held game network lets the test keep back the alias look-up that a reload of the list
    // makes.
    auto held = holdGameCenter();
    Player& alice = addPlayer(QStringLiteral("Alice"));
    Player& bob = addPlayer(QStringLiteral("Bob"));
    inviteFromAlice(alice, 3, "Castle");
    server->friends().invite(bob.id, hostedRoom(bob.id, 3, "Farm"), {me});
    auto* invitations = show<InvitationVC>(InvitationVC::storyboardID);
    waitForRows(invitations, 2);
    ASSERT_EQ(cellAt(invitations, 0)->lblUsername()->text(), QStringLiteral("Alice"));

    // Alice's invitation is answered elsewhere; a reload brings the list without it.
    const int alicesInvitation = server->friends().invitations(me).at(0).at("id");
    // Declined on the backend as if from elsewhere, so the list is out of date until it reloads.
    server->friends().answerInvitation(me, alicesInvitation, false);
    // From here on the reload's alias look-up waits. The list keeps showing Alice at row 0 while
    // the data it has fetched no longer has her.
    held->hold();
    invitations->refreshView();
    waitFor([&] { return held->held() == 1; });
    // The tap hits the row on show, Alice's. The backend has already answered that invitation, so
    // it refuses the decline.
    tap(&AnswerTVCell::btnDecline, invitations, 0)->tapButton(QStringLiteral("Yes"));
    waitFor([&] { return requestsFor("declineinvite").size() == 1; });
    waitUntilLoaded(invitations);
    EXPECT_EQ(requestsFor("declineinvite").back().fields.at("invite_id"), std::to_string(alicesInvitation));
    // The refusal shows no alert.
    EXPECT_TRUE(alerts().isEmpty());
    // Had the tap gone to Bob, who is first in the reloaded data, his invitation would now be
    // closed.
    EXPECT_EQ(server->friends().invitations(me).size(), 1U) << "Bob's invitation is still open";

    // Answering the held look-up lets the list show its reloaded rows: Bob alone.
    held->release();
    waitForRows(invitations, 1);
    EXPECT_EQ(cellAt(invitations, 0)->lblUsername()->text(), QStringLiteral("Bob"));
}

// The list may reload while a confirmation is open: "Yes" answers the invitation the alert was opened for,
// wherever it is listed by then, and nothing once it is gone.
TEST_F(InvitationVCTest, YesAnswersTheInvitationTheAlertWasOpenedFor) {
    // Four invitations, each from its own sender and room.
    for (const char* sender : {"Alice", "Bob", "Carol", "Dave"}) {
        inviteFromAlice(addPlayer(QLatin1String(sender)), 3, std::string(sender) + "'s chat");
    }
    auto* invitations = show<InvitationVC>(InvitationVC::storyboardID);
    waitForRows(invitations, 4);
    ASSERT_EQ(cellAt(invitations, 3)->lblUsername()->text(), QStringLiteral("Dave"));
    // Reads ids from the list's data rather than its cells, so they name the invitations
    // themselves.
    const auto idAt = [invitations](int row) { return invitations->data().at(row)->id().toInt(); };
    const int alices = idAt(0);
    const int bobs = idAt(1);
    const int daves = idAt(3);

    // Dave's row moves up while its alert is open.
    platform::Alert* decline = tap(&AnswerTVCell::btnDecline, invitations, 3);
    server->friends().answerInvitation(me, alices, false);
    invitations->refreshView();
    waitForRows(invitations, 3);
    // Yes must still send Dave's invitation id, although row 3 no longer exists.
    decline->tapButton(QStringLiteral("Yes"));
    waitFor([&] { return requestsFor("declineinvite").size() == 1; });
    ASSERT_EQ(requestsFor("declineinvite").size(), 1U);
    EXPECT_EQ(requestsFor("declineinvite")[0].fields.at("invite_id"), std::to_string(daves));
    // Dave's decline reloads the list down to Bob and Carol.
    waitForRows(invitations, 2);

    // Bob's invitation is answered elsewhere while its alert is open.
    decline = tap(&AnswerTVCell::btnDecline, invitations, 0);
    server->friends().answerInvitation(me, bobs, false);
    invitations->refreshView();
    waitForRows(invitations, 1);
    // Yes then sends nothing: the declines stay at one and Carol's invitation stays open.
    decline->tapButton(QStringLiteral("Yes"));
    waitUntilLoaded(invitations);
    EXPECT_EQ(requestsFor("declineinvite").size(), 1U);
    EXPECT_EQ(server->friends().invitations(me).size(), 1U) << "Carol's invitation is still open";
}

TEST_F(InvitationVCTest, AnAcceptedInvitationOpensTheRoomsLobbyByTheRoomOrTheHubJoin) {
    const struct {
        int category;
        const char* joinAction;
        qint64 mode;
    } cases[] = {{3, "join", MCPECommsHandler::idle}, {1, "joinHub", MCPECommsHandler::joining}};
    for (const auto& entry : cases) {
        SCOPED_TRACE(entry.category);
        Player& alice = addPlayer(QStringLiteral("Alice"));
        const int room = inviteFromAlice(alice, entry.category, "Skyblock");
        // A server is joined through its hub, so Alice creates the hub the room names before the
        // invitation is accepted.
        if (entry.category == 1) {
            const auto shown = recordOf<ChatRoom>(server->rooms().room(room));
            server->rooms().createHub(alice.id, shown->hub_id().toStdString(), room, {});
        }
        // Counted first, so the accept must add exactly one join of the case's kind.
        const std::size_t joins = requestsFor(entry.joinAction).size();
        auto* invitations = show<InvitationVC>(InvitationVC::storyboardID);
        waitForRows(invitations, 1);

        platform::Alert* accept = tap(&AnswerTVCell::btnAccept, invitations, 0);
        EXPECT_EQ(accept->tag(), AnswerListVC::acceptAlertTag);
        EXPECT_EQ(accept->message(), QStringLiteral("Will you accept the invitation and join the chat?"));
        accept->tapButton(QStringLiteral("Yes"));
        waitFor([&] { return lobbyOnShow(); });
        EXPECT_EQ(requestsFor(entry.joinAction).size(), joins + 1);
        EXPECT_EQ(MCPECommsHandler::sharedInstance().mode(), entry.mode);
        EXPECT_EQ(delegate->currentChatRoom()->id().toInt(), room);
        // The lobby reaches the room's host over the switch.
        waitUntilConfirmed(alice);
        // Accepting also closes the invitation on the backend.
        EXPECT_TRUE(server->friends().invitations(me).empty());
        // The lobby is closed, communication stopped and the mode set back to idle, so the second
        // case starts as the first did.
        closeLobby();
        ChatController::getInstance().stopCommunication();
        MCPECommsHandler::sharedInstance().setMode(MCPECommsHandler::idle);
    }
}

TEST_F(InvitationVCTest, FriendRequestsAreAcceptedOrDeclinedOnTheBackend) {
    Player& alice = addPlayer(QStringLiteral("Alice"));
    Player& bob = addPlayer(QStringLiteral("Bob"));
    // Alice and Bob each send the signed-in user a friend request.
    for (const Player* sender : {&alice, &bob})
        server->friends().add(sender->id, 0, nlohmann::json::array({me}));
    auto* requests = show<FriendRequestVC>(FriendRequestVC::storyboardID);
    EXPECT_EQ(requests->title(), QStringLiteral("Friends Requests"));
    waitForRows(requests, 2);

    // Row 0 is Alice's request, as the order of the respond requests checked below bears out;
    // accepting it leaves only Bob's.
    platform::Alert* accept = tap(&AnswerTVCell::btnAccept, requests, 0);
    EXPECT_EQ(accept->title(), QStringLiteral("Friend Request"));
    EXPECT_EQ(accept->message(), QStringLiteral("Will you accept the friend request?"));
    accept->tapButton(QStringLiteral("Yes"));
    waitForRows(requests, 1);
    platform::Alert* decline = tap(&AnswerTVCell::btnDecline, requests, 0);
    // The decline alert of a friend request is titled "Invitation", like the invitation list's.
    EXPECT_EQ(decline->title(), QStringLiteral("Invitation"));
    EXPECT_EQ(decline->message(), QStringLiteral("Will you reject the friend request?"));
    decline->tapButton(QStringLiteral("Yes"));
    waitForRows(requests, 0);

    // Both answers go out as "respond", in the order they were given, each naming its sender as
    // friend_id.
    const auto answers = requestsFor("respond");
    ASSERT_EQ(answers.size(), 2U);
    EXPECT_EQ(answers[0].fields.at("friend_id"), std::to_string(alice.id));
    EXPECT_EQ(answers[1].fields.at("friend_id"), std::to_string(bob.id));
    // Only the accepted sender became a friend.
    EXPECT_EQ(server->friends().friendIds(me), (std::set<int>{alice.id}));
}

TEST_F(InvitationVCTest, AnOpenedInvitationNotificationBringsTheInvitationsToTheCentre) {
    auto* home = new HomeVC;
    auto* root = new platform::NavigationController(home);
    // A home screen under a root navigation, so the notification has a centre panel to show the
    // list in.
    window->setRootScreen(root);
    platform::NotificationCenter::defaultCenter().post(AppDelegate::showInvitationsNotification,
                                                       delegate.get(), {});
    auto* centre = qobject_cast<platform::NavigationController*>(home->centerPanel());
    ASSERT_NE(centre, nullptr);
    // Checked right after the post with no wait, so the home screen must handle the notification
    // before post returns.
    EXPECT_NE(qobject_cast<InvitationVC*>(centre->topScreen()), nullptr);
    waitUntilLoaded(centre->topScreen());
}
