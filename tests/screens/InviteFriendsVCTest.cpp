/*
 * Tests of the invite-friends screen and its row cell against the fake backend that FriendsFixture
 * drives. Each screen test signs in, befriends new hosts and adds a room. It then opens the screen
 * through showInvite with a local room record from roomWithUsers, whose members the screen must
 * leave out. The screen tests act only through the table and the confirmation alert, then check
 * the recorded requests, the backend's stored invitations and the labels that rows reads back. The
 * last test feeds JSON entries straight to one FriendTVCell, with no screen or backend.
 */
#include "screens/people/InviteFriendsVC.h"

#include "FriendsFixture.h"
#include "model/ChatRoom.h"
#include "model/ChatUser.h"
#include "model/ChatUserFriend.h"
#include "model/JsonMapper.h"
#include "platform/ui/TableView.h"
#include "screens/people/FriendTVCell.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>

class InviteFriendsVCTest : public FriendsFixture {
protected:
    // The room is handed over in show's setup callback, and waitUntilLoaded then blocks until the
    // screen reports it has loaded; rows may still arrive later, so callers wait for them.
    InviteFriendsVC* showInvite(std::shared_ptr<ChatRoom> room) {
        auto* invite = show<InviteFriendsVC>(InviteFriendsVC::storyboardID,
                                             [&room](InviteFriendsVC& screen) { screen.setValue(room); });
        waitUntilLoaded(invite);
        return invite;
    }

    // The invitation states the rows show, in order.
    static QStringList rows(InviteFriendsVC* invite) {
        QStringList shown;
        platform::TableView* table = invite->tvFriends();
        // Only section 0 is read and every row is taken to be a FriendTVCell; the label read is
        // the invitation one, so a row not yet invited reads "chatroom".
        for (int row = 0; row < table->numberOfRows(0); ++row) {
            auto* cell = static_cast<FriendTVCell*>(table->cellForRow({0, row}));
            shown.append(cell->lblChatRoom()->text());
        }
        return shown;
    }

    // Builds only the record handed to the screen, with its id and member ids set; nothing reaches
    // the backend. For example, roomWithUsers(room, {me, bob}) yields two ChatUser records with
    // ids me and bob, and Bob is then the friend the screen drops.
    static std::shared_ptr<ChatRoom> roomWithUsers(int roomId, const QList<int>& users) {
        auto room = std::make_shared<ChatRoom>();
        room->id.set(roomId);
        RecordList<ChatUser> members;
        for (int id : users) {
            members.append(std::make_shared<ChatUser>());
            members.last()->id.set(id);
        }
        room->usersInRoom.set(members);
        return room;
    }
};

// Friends already in the room are left out; "No" sends nothing, "Yes" sends one invitation, which reaches the
// invited user on the backend, and the reloaded list shows it.
TEST_F(InviteFriendsVCTest, AConfirmedTapInvitesTheFriendAndTheListShowsIt) {
    signIn();
    const int alice = befriend(addHost(QStringLiteral("Alice")));
    const int bob = befriend(addHost(QStringLiteral("Bob")));
    const int cid = befriend(addHost(QStringLiteral("Cid")));
    // The room holds me and Bob, so of the three friends only Alice and Cid may be offered, in
    // that order.
    const int room = addRoom(me, 3, "Hangout", 5);
    InviteFriendsVC* invite = showInvite(roomWithUsers(room, {me, bob}));
    waitFor([&] { return invite->tvFriends()->numberOfRows(0) == 2; });
    EXPECT_EQ(requestsFor("getinvitefriends").back().fields.at("chat_room_id"), std::to_string(room));
    EXPECT_EQ(invite->currentFriends().at(0)->info()->id().toInt(), alice);
    EXPECT_EQ(invite->currentFriends().at(1)->info()->id().toInt(), cid);

    // Row 1 is Cid; answering No must leave the backend without any sendinvite request.
    invite->tvFriends()->selectRow({0, 1});
    ASSERT_EQ(alerts().size(), 1);
    EXPECT_EQ(alerts()[0]->title(), QStringLiteral("Invitation"));
    EXPECT_EQ(alerts()[0]->message(), QStringLiteral("Will you invite this friend?"));
    EXPECT_EQ(alerts()[0]->buttonTitles(), (QStringList{"No", "Yes"}));
    alerts()[0]->tapButton(QStringLiteral("No"));
    // A zero wait lets queued events run, so a send wrongly started by No would already be
    // recorded.
    QTest::qWait(0);
    EXPECT_TRUE(requestsFor("sendinvite").empty());

    // Counting earlier loads lets the wait below spot the single reload that follows Yes.
    const size_t loads = requestsFor("getinvitefriends").size();
    invite->tvFriends()->selectRow({0, 1});
    ASSERT_EQ(alerts().size(), 1);
    alerts()[0]->tapButton(QStringLiteral("Yes"));
    waitFor([&] { return requestsFor("getinvitefriends").size() == loads + 1; });
    waitUntilLoaded(invite);
    ASSERT_EQ(requestsFor("sendinvite").size(), 1u);
    // Backend side: Cid holds exactly one invitation, naming this room and the signed-in user as
    // sender, while Alice, never tapped, holds none.
    const nlohmann::json received = server->friends().invitations(cid);
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received.at(0).at("chat_room").at("id"), room);
    EXPECT_EQ(received.at(0).at("user_from").at("id"), me);
    EXPECT_TRUE(server->friends().invitations(alice).empty());
    waitFor([&] { return rows(invite) == QStringList({"chatroom", "Invitation Sent"}); });
}

// A refused invitation says nothing and the list reloads; a failed load leaves no row behind to tap.
TEST_F(InviteFriendsVCTest, FailuresSayNothingAndAFailedLoadLeavesNoRowToTap) {
    signIn();
    befriend(addHost(QStringLiteral("Alice")));
    const int bob = befriend(addHost(QStringLiteral("Bob")));
    InviteFriendsVC* invite = showInvite(roomWithUsers(addRoom(me, 3, "Hangout", 5), {me}));
    waitFor([&] { return invite->tvFriends()->numberOfRows(0) == 2; });

    // The canned failure answers every later request to the friends endpoint, both the send and
    // the reload after it, so the reload empties the list instead of restoring it.
    server->setCannedReply("/chatserver/apis/friends.php", 200,
                           R"({"success": false, "data": null, "error": "Backend down"})");
    const size_t loads = requestsFor("getinvitefriends").size();
    invite->tvFriends()->selectRow({0, 1});
    ASSERT_EQ(alerts().size(), 1);
    alerts()[0]->tapButton(QStringLiteral("Yes"));
    waitFor([&] { return requestsFor("getinvitefriends").size() == loads + 1; });
    waitFor([&] { return invite->currentFriends().isEmpty(); });
    waitUntilLoaded(invite);
    EXPECT_EQ(requestsFor("sendinvite").size(), 1u);
    // The refused send stored nothing for Bob, and neither failure raised an alert.
    EXPECT_TRUE(server->friends().invitations(bob).empty());
    EXPECT_TRUE(alerts().isEmpty());
    EXPECT_EQ(invite->tvFriends()->numberOfRows(0), 0);
}

// The invitation label follows the friend entry's state; a state without a text leaves what the reused row
// showed. Friends without an account are named and placed as the network gave them.
TEST_F(InviteFriendsVCTest, TheRowShowsTheInvitationStateAndTheFriendsSource) {
    struct Case {
        const char* entry;
        const char* name;
        const char* status;
        const char* invitation; // after a row that showed "Invitation Accepted"
    };
    // Alias wins over name; online 1 reads "online", 0 or no flag "offline"; a not-joined mode
    // reads "Not Joined" whatever the flag, as does an entry with no info object, which takes its
    // top-level name. Statuses -1, 0 and 2 set their own texts; 3 and a missing status keep the
    // old one.
    const Case cases[] = {
        {R"({"info": {"id": 1, "name": "G_1", "alias": "Ann", "online": 1}, "invite_status": -1})", "Ann",
         "online", "chatroom"},
        {R"({"info": {"id": 1, "name": "G_1", "online": 0}, "invite_status": 0})", "G_1", "offline",
         "Invitation Sent"},
        {R"({"info": {"id": 1, "name": "G_1", "online": 1}, "mode": "not-joined", "invite_status": 2})",
         "G_1", "Not Joined", "Invitation Declined"},
        {R"({"info": {"id": 1, "name": "G_1", "alias": "Ann"}, "invite_status": 3})", "Ann", "offline",
         "Invitation Accepted"},
        {R"({"name": "Zoe", "image_url": "", "social_source": 1})", "Zoe", "Not Joined",
         "Invitation Accepted"},
    };
    // One cell serves every case, as a reused table row would, so text left by the previous entry
    // stays visible.
    FriendTVCell cell;
    for (const Case& test : cases) {
        SCOPED_TRACE(test.entry);
        // The priming entry with status 1 sets "Invitation Accepted" before each case, which is
        // how the last two cases show the label left unchanged.
        cell.setValue(JsonMapper::recordFromJson<ChatUserFriend>(
            QJsonDocument::fromJson(R"({"name": "x", "invite_status": 1})").object()));
        cell.setValue(
            JsonMapper::recordFromJson<ChatUserFriend>(QJsonDocument::fromJson(test.entry).object()));
        EXPECT_EQ(cell.lblName()->text(), QString::fromUtf8(test.name));
        EXPECT_EQ(cell.lblStatus()->text(), QString::fromUtf8(test.status));
        EXPECT_EQ(cell.lblChatRoom()->text(), QString::fromUtf8(test.invitation));
    }
}
