/*
 * Drives the friends and invitations calls of the chat API client through the fixture's
 * development server, checking both the form fields each call sends to friends.php and how the
 * server answers. Each test starts with a guest and a host signed up, the guest linked to a social
 * account and the host owning a room; the client acts as whichever user's token actAs last
 * installed. The first test runs an ordered list of steps, from a friend request to its
 * acceptance, an invitation to its answers and a removal, and keeps each reply for checks at the
 * end. The second shows that a sender cannot answer its own invitation or request.
 */
#include "BackendFixture.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QVariantList>
#include <nlohmann/json.hpp>

namespace {

using nlohmann::json;

class FriendsEndpointsTest : public BackendFixture {
protected:
    // Two signed-up users, the guest linked to a Facebook account; the client holds the host's token.
    void SetUp() override {
        BackendFixture::SetUp();
        // The counter rises on every SetUp, so each test gets its own user names and social id,
        // e.g. the first run signs up "G_601" and "G_600" with social id "fb-G_60".
        static int round = 0;
        const QString prefix = QStringLiteral("G_6%1").arg(round++);
        // The guest signs up first and its token is saved before the host's sign-up replaces the
        // client's token, which leaves the client acting as host.
        guest = signUp(prefix + QStringLiteral("1"));
        guestToken = client->userToken();
        facebookId = "fb-" + prefix.toStdString();
        server->accounts().addSocial(guest, facebookId, "Bob F", "", 1);
        host = signUp(prefix + QStringLiteral("0"));
        hostToken = client->userToken();
        // The room is created on the server side with the host as owner; its id is what the
        // invitation steps send.
        room = server->rooms().create(host, hostedChat(), {}).at("id");
    }

    // Replaces the token the client sends, so the next run acts as that user.
    void actAs(const QString& token) { client->updateUserToken(token); }

    int host = 0, guest = 0, room = 0;
    QString hostToken, guestToken;
    std::string facebookId;
};

TEST_F(FriendsEndpointsTest, FriendOperationsSendTheirFormParameters) {
    const std::string hostText = std::to_string(host), guestText = std::to_string(guest);
    const std::string roomText = std::to_string(room);
    int invitation = 0;

    // Two Facebook friends, one of whom has an account here, go as one "socials" field of JSON text.
    const QVariantList socials = {
        QVariantMap{{QStringLiteral("name"), QStringLiteral("Bob F")},
                    {QStringLiteral("image_url"), QStringLiteral("")},
                    {QStringLiteral("id"), QString::fromStdString(facebookId)}},
        QVariantMap{{QStringLiteral("name"), QStringLiteral("Zoë Nobody")},
                    {QStringLiteral("image_url"), QStringLiteral("https://example.org/z.jpg")},
                    {QStringLiteral("id"), QStringLiteral("fb-none")}},
    };
    // Runs as host; the guest's social id is in the list, which gives the guest the one pending
    // request that newRequests later counts.
    const Outcome added = run([&](auto& api, auto ok, auto fail) { api.addFriends(socials, 1, ok, fail); });
    ASSERT_TRUE(added.data) << added.error->toStdString();
    const devserver::ApiRequest addRequest = lastRequest();
    EXPECT_EQ(addRequest.path, "/chatserver/apis/friends.php");
    EXPECT_EQ(addRequest.action, "add");
    EXPECT_EQ(addRequest.field("source"), "1");
    // The field is compared below by parsed value, so spacing and key order do not matter there;
    // only this line pins that the text is pretty-printed.
    EXPECT_NE(addRequest.field("socials").find('\n'), std::string::npos) << "pretty-printed";
    EXPECT_EQ(
        json::parse(addRequest.field("socials")),
        json::parse(
            R"([{"name": "Bob F", "image_url": "", "id": ")" + facebookId +
            R"("}, {"name": "Zoë Nobody", "image_url": "https://example.org/z.jpg", "id": "fb-none"}])"));
    // The entry whose id has no account here comes back as "not-joined".
    EXPECT_EQ(added.data->toArray().last().toObject().value(QStringLiteral("mode")).toString(),
              QStringLiteral("not-joined"));

    // Each step names whose token to use, the action the request must carry, the call itself and
    // the form fields expected for it.
    struct Step {
        const QString* as;
        const char* action;
        Operation op;
        Fields fields;
    };
    // The order carries state: the request is answered before "get" lists one friend, the
    // invitation is sent before getInvitations reports it, and getInvitations runs before accept
    // and decline, which send its id.
    const Step steps[] = {
        {&guestToken,
         "newRequests",
         [](auto& api, auto ok, auto fail) { api.getNewRequestCount(ok, fail); },
         {}},
        {&guestToken,
         "getrequests",
         [](auto& api, auto ok, auto fail) { api.getFriendRequests(ok, fail); },
         {}},
        {&guestToken,
         "respond",
         [&](auto& api, auto ok, auto fail) { api.respondFriendRequest(host, true, ok, fail); },
         {{"friend_id", hostText}, {"accept", "1"}}},
        {&hostToken,
         "get",
         [](auto& api, auto ok, auto fail) { api.getFriends(2, ok, fail); },
         {{"status", "2"}}},
        {&hostToken,
         "sendinvite",
         [&](auto& api, auto ok, auto fail) { api.sendInvitation(room, QVariantList{guest}, ok, fail); },
         {{"chat_room_id", roomText}, {"user_to_ids", json::array({guestText}).dump()}}},
        {&hostToken,
         "getinvitefriends",
         [&](auto& api, auto ok, auto fail) { api.getInviteFriends(room, ok, fail); },
         {{"chat_room_id", roomText}}},
        {&guestToken,
         "getInvitations",
         [](auto& api, auto ok, auto fail) { api.getInvitations(ok, fail); },
         {}},
        {&guestToken,
         "acceptinvite",
         [&](auto& api, auto ok, auto fail) { api.acceptInvitation(invitation, ok, fail); },
         {{"invite_id", "INVITATION"}}},
        {&guestToken,
         "declineinvite",
         [&](auto& api, auto ok, auto fail) { api.declineInvitation(invitation, ok, fail); },
         {{"invite_id", "INVITATION"}}},
        {&hostToken,
         "remove",
         [&](auto& api, auto ok, auto fail) { api.removeFriend(guest, ok, fail); },
         {{"friend_id", guestText}}},
    };
    std::map<std::string, QJsonValue> replies;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.action);
        actAs(*step.as);
        const Outcome outcome = run(step.op);
        // ASSERT ends the loop at the first failure, since later steps rely on what earlier ones
        // changed on the server.
        ASSERT_TRUE(outcome.data) << outcome.error.value_or(QString()).toStdString();
        replies[step.action] = *outcome.data;
        Fields fields = step.fields;
        // "INVITATION" is a placeholder because the id is only known once getInvitations has run;
        // the copied fields get the real number, e.g. "17" if that reply's first id was 17.
        if (fields.count("invite_id"))
            fields["invite_id"] = std::to_string(invitation);
        expectSent("friends.php", step.action, fields);
        // Captured here so the accept and decline steps that follow, whose lambdas hold invitation
        // by reference, send this id.
        if (std::string(step.action) == "getInvitations")
            invitation = outcome.data->toArray().at(0).toObject().value(QStringLiteral("id")).toInt();
    }

    // What the devserver made of them.
    EXPECT_EQ(replies["newRequests"].toObject(),
              (QJsonObject{{QStringLiteral("invitations"), 0}, {QStringLiteral("requests"), 1}}));
    // The pending request the guest saw came from the host.
    EXPECT_EQ(replies["getrequests"]
                  .toArray()
                  .at(0)
                  .toObject()
                  .value(QStringLiteral("info"))
                  .toObject()
                  .value(QStringLiteral("id")),
              host);
    // After the guest accepted, listing the host's friends with status 2 gives exactly one entry.
    EXPECT_EQ(replies["get"].toArray().size(), 1);
    EXPECT_EQ(replies["getinvitefriends"].toArray().at(0).toObject().value(QStringLiteral("invite_status")),
              0);
    const QJsonObject invited = replies["getInvitations"].toArray().at(0).toObject();
    EXPECT_EQ(invited.value(QStringLiteral("user_from")).toObject().value(QStringLiteral("id")), host);
    EXPECT_EQ(invited.value(QStringLiteral("chat_room")).toObject().value(QStringLiteral("id")), room);
    // Declining after accepting still gets a reply, with status 2.
    EXPECT_EQ(replies["declineinvite"].toObject().value(QStringLiteral("status")), 2);
    // After removal the host's reply is an empty array.
    EXPECT_TRUE(replies["remove"].toArray().isEmpty());
}

// The invitation is placed directly on the server and its id taken from the guest's list; the
// friend request goes out as the host, who holds the client's token.
TEST_F(FriendsEndpointsTest, OnlyTheReceiverAnswers) {
    server->friends().invite(host, room, {guest});
    const int invitation = server->friends().invitations(guest).at(0).at("id");
    run([&](auto& api, auto ok, auto fail) { api.addFriends(QVariantList{guest}, 1, ok, fail); });

    // The sender answers neither its own invitation nor its own friend request.
    EXPECT_EQ(run([&](auto& api, auto ok, auto fail) { api.acceptInvitation(invitation, ok, fail); }).error,
              QStringLiteral("Only the invited user can answer this invitation"));
    EXPECT_EQ(run([&](auto& api, auto ok, auto fail) { api.declineInvitation(invitation, ok, fail); }).error,
              QStringLiteral("Only the invited user can answer this invitation"));
    EXPECT_EQ(
        run([&](auto& api, auto ok, auto fail) { api.respondFriendRequest(guest, true, ok, fail); }).error,
        QStringLiteral("There is no friend request from this user"));
    // The refused answers leave the invitation and the request both still pending for the guest.
    EXPECT_EQ(server->friends().invitations(guest).size(), 1u);
    EXPECT_EQ(server->friends().requests(guest).size(), 1u);
}

} // namespace
