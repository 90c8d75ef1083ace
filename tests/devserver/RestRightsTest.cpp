// What one account may do to another's rooms, invitations, ratings and identity, over HTTPS against the
// example seed: every attack is refused and the owner's own request still works.
#include "ServedRestServer.h"
#include "rest/HubIds.h"
#include "support/SocialOAuthSteps.h"

#include <functional>

namespace {

using nlohmann::json;

// The default client uuid, which the served backend is assumed to expect, as in the limits tests.
const std::string clientUuid = devserver::RestSettings().clientUuid;

class RestRightsTest : public ::testing::Test {
protected:
    // The example seed is served over HTTPS. Bob then opens "hub-secret" for the Secret base, and
    // the join, kick and takeover cases below act on that hub.
    void SetUp() override {
        server = servedExampleBackend();

        // Ann (G_1001) is invited to Bob's private "Secret base", which Bob hosts now; Eve is nobody's
        // friend and invited nowhere.
        ann = logIn("G_1001", "pw1001");
        bob = logIn("G_1002", "pw1002");
        // Eve is a fresh sign-up, and her token comes straight from the sign-up reply.
        eve = signUp("G_1666", "eve@example.org").at("data").at("token");
        secretBase = roomId("Secret base");
        // Asserted here so that a failed setup is not mistaken for a refused attack later.
        ASSERT_EQ(hub(bob, "createHub", "hub-secret", secretBase).at("success"), true);
    }

    std::unique_ptr<httplib::SSLClient> client() const { return verifiedClient(server->port()); }

    // One operation as a JSON body; gives the envelope.
    json call(const std::string& file, const std::string& action, const std::string& token,
              json parameters) const {
        // client_uuid goes on every call. token goes only when non-empty, because signup and login
        // have none yet.
        parameters["client_uuid"] = clientUuid;
        if (!token.empty())
            parameters["token"] = token;
        const auto reply = client()->Post("/chatserver/apis/" + file + "?action=" + action, parameters.dump(),
                                          "application/json");
        // A refusal still arrives as HTTP 200 with success false in the envelope. Only a missing
        // or non-200 reply fails here.
        EXPECT_TRUE(reply && reply->status == 200) << action;
        // With no reply, a made-up envelope with success false is returned. The failure recorded
        // above keeps a dead connection from passing as a refusal.
        return reply ? json::parse(reply->body) : json{{"success", false}, {"error", "no reply"}};
    }
    // A hub operation; gives the inner envelope.
    json hub(const std::string& token, const std::string& action, const std::string& hubId,
             int chatId) const {
        // Hub answers come wrapped twice: the outer envelope's data is a JSON string holding the
        // inner envelope. When the outer call fails, the outer envelope is returned, so callers
        // read success from either.
        const json outer = call("chats.php", action, token,
                                {{"sID", hubId},
                                 {"pID", "1"},
                                 {"chat_id", chatId},
                                 {"wifi", true},
                                 {"phone_type", 0},
                                 {"userPort", {{"port0", "19132"}}}});
        return outer.at("success") == true ? json::parse(outer.at("data").get<std::string>()) : outer;
    }
    // The hub of a PocketMine server's room; gives the inner envelope.
    json pocketMineHub(const std::string& token, const std::string& hubId, int pmServerId) const {
        // The same unwrapping as hub, for a PocketMine server's room named by pmserver_id.
        const json outer = call("chats.php", "createPMHub", token,
                                {{"sID", hubId},
                                 {"pID", "1"},
                                 {"pmserver_id", pmServerId},
                                 {"PMIP", "192.0.2.10"},
                                 {"PMPort", "19132"},
                                 {"userPort", "19132"}});
        return outer.at("success") == true ? json::parse(outer.at("data").get<std::string>()) : outer;
    }
    // A public room the user saves; gives its id.
    int saveRoom(const std::string& token, const std::string& topic) const {
        // A public room, so saving it depends only on the caller's account. The id is read from
        // the reply, and .at throws if the save failed.
        return call("chats.php", "create", token,
                    {{"category", 1},
                     {"topic", topic},
                     {"description", ""},
                     {"slots", 4},
                     {"voice_enabled", true},
                     {"public", true},
                     {"survival", true},
                     {"invited_user_ids", json::array()},
                     {"wifi", true},
                     {"phone_type", 0}})
            .at("data")
            .at("id");
    }
    // Every sign-up uses the alias Eve. Only the name and e-mail vary, so only those two can make
    // a sign-up clash with another account.
    json signUp(const std::string& name, const std::string& email) const {
        return call("users.php", "signup", "",
                    {{"name", name},
                     {"alias", "Eve"},
                     {"email", email},
                     {"password", "pw"},
                     {"session", "session-" + name},
                     {"deviceToken", ""}});
    }
    // A rating of the first kind, named by the room.
    json rate(const std::string& token, int rated, int chatId) const {
        // Rating value 4 of kind 1. chat_room_id names the room that should tie the two users
        // together.
        return call("users.php", "rate", token,
                    {{"to", rated}, {"rating_id", 1}, {"rating_value", 4}, {"chat_room_id", chatId}});
    }
    // Returns the session token. A failed login throws at .at, which fails the SetUp that called
    // it.
    std::string logIn(const std::string& name, const std::string& password) const {
        return call("users.php", "login", "",
                    {{"name", name},
                     {"password", password},
                     {"session", "session-" + name},
                     {"deviceToken", ""}})
            .at("data")
            .at("token");
    }
    // Asks the server's account store directly, with no request over HTTP.
    int userId(const std::string& token) const { return server->accounts().userForToken(token); }
    // The first room with that topic in the server's list. If there is none, a failure is recorded
    // and 0 is returned.
    int roomId(const std::string& topic) const {
        for (const json& room : server->rooms().rooms({}))
            if (room.at("topic") == topic)
                return room.at("id");
        ADD_FAILURE() << "no room " << topic;
        return 0;
    }
    // True if any room in the reply's data carries that id.
    bool lists(const json& envelope, int chatId) const {
        for (const json& room : envelope.at("data"))
            if (room.at("id") == chatId)
                return true;
        return false;
    }

    std::unique_ptr<devserver::RestServer> server;
    // Session tokens, not account names.
    std::string ann, bob, eve;
    int secretBase = 0;
};

TEST_F(RestRightsTest, AnotherAccountIsRefusedWhatTheOwnerMayDo) {
    // Eve's own public room, used as the room that tries to take another room's hub.
    const int eveRoom = saveRoom(eve, "Eve's world");
    // In the seed, Ann holds exactly one invitation, the one to the Secret base from SetUp's
    // comment.
    const json invitations = call("friends.php", "getInvitations", ann, json::object()).at("data");
    ASSERT_EQ(invitations.size(), 1u);
    const int invitation = invitations.at(0).at("id");
    const std::string secret = std::to_string(secretBase);

    struct Case {
        const char* what;
        std::function<json()> attack; // refused
        std::function<json()> owner;  // the rightful request, succeeds
    };
    // Returns a deferred call that copies the action, token and parameters, so it can run after
    // this expression ends.
    const auto chats = [&](const std::string& action, const std::string& token, const json& parameters) {
        return [=, this] { return call("chats.php", action, token, parameters); };
    };
    // Cases run in order, and owner requests change state. Eve's attempt to join comes before Bob
    // invites her; otherwise she would already be admitted. Ann joins the room before she joins
    // its hub. Each owner request uses the same form as its attack, so a refusal comes from rights
    // and not from bad parameters.
    const Case cases[] = {
        {"a stranger reads a private room and its invitations", chats("get", eve, {{"chat_id", secretBase}}),
         chats("get", bob, {{"chat_id", secretBase}})},
        {"a stranger reads a room's users and sessions",
         chats("get_all_users", eve, {{"chat_id", secretBase}}),
         chats("get_all_users", bob, {{"chat_id", secretBase}})},
        {"a stranger joins a private room",
         chats("join", eve, {{"chat_id", secretBase}, {"wifi", true}, {"phone_type", 0}}),
         chats("join", ann, {{"chat_id", secretBase}, {"wifi", true}, {"phone_type", 0}})},
        {"a stranger joins a private room's hub",
         [&] { return hub(eve, "joinHub", "hub-secret", secretBase); },
         [&] { return hub(ann, "joinHub", "hub-secret", secretBase); }},
        {"a stranger invites himself into a private room",
         [&] {
             return call("friends.php", "sendinvite", eve,
                         {{"chat_room_id", secretBase}, {"user_to_ids", {userId(eve)}}});
         },
         [&] {
             return call("friends.php", "sendinvite", bob,
                         {{"chat_room_id", secretBase}, {"user_to_ids", {userId(eve)}}});
         }},
        {"another room takes the hub of an open room",
         [&] { return hub(eve, "createHub", "hub-secret", eveRoom); },
         [&] { return hub(eve, "createHub", "hub-eve", eveRoom); }},
        {"a user rates himself", [&] { return rate(eve, userId(eve), 0); },
         [&] { return rate(eve, userId(ann), 0); }},
        {"a rating in a room that does not exist", [&] { return rate(eve, userId(ann), 999); },
         [&] { return rate(eve, userId(ann), -1); }},
        {"a rating in a room the two do not share", [&] { return rate(eve, userId(bob), secretBase); },
         [&] { return rate(ann, userId(bob), secretBase); }},
        {"a stranger answers another user's invitation",
         [&] {
             return call("friends.php", "declineinvite", eve, {{"invite_id", std::to_string(invitation)}});
         },
         [&] {
             return call("friends.php", "acceptinvite", ann, {{"invite_id", std::to_string(invitation)}});
         }},
        {"a sign-up with another account's e-mail address",
         [&] { return signUp("G_1667", "Ann@Example.org"); },
         [&] { return signUp("G_1667", "eve2@example.org"); }},
        {"a sign-up named with another account's e-mail address",
         [&] { return signUp("bob@example.org", "eve3@example.org"); },
         [&] { return signUp("G_1668", "eve3@example.org"); }},
    };
    // The attack runs first in each case, so the owner's success cannot have opened the way for
    // it.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const json refused = c.attack();
        EXPECT_EQ(refused.at("success"), false) << refused.dump();
        const json allowed = c.owner();
        EXPECT_EQ(allowed.at("success"), true) << allowed.dump();
    }

    // The hub stayed the host's: a join reaches the Secret base and its host can kick from it.
    EXPECT_EQ(hub(ann, "joinHub", "hub-secret", secretBase).at("data").at("chat").at("id"), secretBase);
    EXPECT_EQ(call("chats.php", "kickuser", bob, {{"sID", "hub-secret"}, {"pID", userId(ann)}}).at("success"),
              true);
}

// Hub identifiers are derived from what every list shows (room, host name, topic), so anyone can compute
// another room's. Eve's PocketMine room is older than Bob's rooms: a hub it took would be the one kicks and
// port updates reach.
TEST_F(RestRightsTest, AHubIsTheRoomsItWasMadeForOpenOrOffline) {
    // Eve's PocketMine room takes its hub first, so it is older than Bob's rooms made below.
    const std::string evesServerHub = devserver::pocketMineHubId(server->rooms().pmServer(1), "G_1666");
    ASSERT_EQ(pocketMineHub(eve, evesServerHub, 1).at("success"), true);
    const int den = saveRoom(bob, "Den");
    const int attic = saveRoom(bob, "Attic");
    const int eveRoom = saveRoom(eve, "Eve's world");
    const std::string denHub = devserver::chatHubId(den, "G_1002", "Den");
    const std::string atticHub = devserver::chatHubId(attic, "G_1002", "Attic");
    // Den is open with Ann in its hub. Attic never gets a hub before the takeovers, so it is the
    // offline case.
    ASSERT_EQ(hub(bob, "createHub", denHub, den).at("success"), true);
    ASSERT_EQ(hub(ann, "joinHub", denHub, den).at("success"), true);

    // Both create calls are tried against both an open and an offline room.
    const std::pair<const char*, std::function<json()>> takeovers[] = {
        {"createPMHub, open room", [&] { return pocketMineHub(eve, denHub, 1); }},
        {"createHub, open room", [&] { return hub(eve, "createHub", denHub, eveRoom); }},
        {"createHub, offline room", [&] { return hub(eve, "createHub", atticHub, eveRoom); }},
        {"createPMHub, offline room", [&] { return pocketMineHub(eve, atticHub, 2); }},
    };
    for (const auto& [what, takeover] : takeovers) {
        SCOPED_TRACE(what);
        const json refused = takeover();
        EXPECT_EQ(refused.at("success"), false) << refused.dump();
        // The exact text tells this refusal apart from other reasons a create may fail.
        EXPECT_EQ(refused.at("error"), "The hub belongs to another room");
    }

    // The owners' own calls still work.
    const json ports = {{"hubName", denHub}, {"userPort", {{"port0", "19132"}}}};
    EXPECT_EQ(call("chats.php", "userPortChange", ann, ports).at("success"), true);
    const json kicked = call("chats.php", "kickuser", bob, {{"sID", denHub}, {"pID", userId(ann)}});
    EXPECT_EQ(kicked.at("success"), true) << kicked.dump();
    // Attic's host opens its hub after Eve's attempts, so the hub was left unclaimed for him.
    const json opened = hub(bob, "createHub", atticHub, attic);
    EXPECT_EQ(opened.at("success"), true) << opened.dump();
    EXPECT_EQ(hub(ann, "joinHub", atticHub, attic).at("success"), true);
    // Eve's own hubs, PocketMine and chat, still work after her refused takeovers.
    EXPECT_EQ(pocketMineHub(eve, evesServerHub, 1).at("success"), true);
    EXPECT_EQ(hub(eve, "createHub", "hub-eve", eveRoom).at("success"), true);
}

// Room ids come in order, so a hub can be claimed before the room it is made for exists.
TEST_F(RestRightsTest, AHostTakesItsRoomsHubBackFromARoomThatClaimedItFirst) {
    const int eveRoom = saveRoom(eve, "Eve's world");
    // The next room id is predictable, so Eve computes the Cellar's hub before Bob saves the
    // Cellar.
    const std::string cellarHub = devserver::chatHubId(eveRoom + 1, "G_1002", "Cellar");
    // Accepted, since no room made for this hub exists yet.
    ASSERT_EQ(hub(eve, "createHub", cellarHub, eveRoom).at("success"), true);
    const int cellar = saveRoom(bob, "Cellar");
    // Confirms the prediction, without which the case would test nothing.
    ASSERT_EQ(cellar, eveRoom + 1);

    // Bob's room, the one the hub is made for, takes the hub back from Eve's.
    const json opened = hub(bob, "createHub", cellarHub, cellar);
    EXPECT_EQ(opened.at("success"), true) << opened.dump();
    EXPECT_EQ(hub(ann, "joinHub", cellarHub, cellar).at("success"), true);
    EXPECT_EQ(call("chats.php", "kickuser", bob, {{"sID", cellarHub}, {"pID", userId(ann)}}).at("success"),
              true);
    // Once back with its room, the hub cannot be claimed again by Eve's room.
    EXPECT_EQ(hub(eve, "createHub", cellarHub, eveRoom).at("success"), false);
}

TEST_F(RestRightsTest, ListsShowAPrivateRoomOnlyToThoseItAdmits) {
    // Bob's rooms, in any category.
    const json bobsRooms = {{"type", "my_chat"}, {"user_id", userId(bob)}, {"cat_id", ""}};
    // Eve is neither Bob's friend nor invited, Ann is invited, and Bob hosts the room.
    EXPECT_FALSE(lists(call("chats.php", "list", eve, bobsRooms), secretBase));
    EXPECT_TRUE(lists(call("chats.php", "list", ann, bobsRooms), secretBase));
    EXPECT_TRUE(lists(call("chats.php", "list", bob, bobsRooms), secretBase));
    // A public room of his is listed to anyone.
    EXPECT_TRUE(lists(call("chats.php", "list", eve, bobsRooms), roomId("Hangout")));
}

TEST_F(RestRightsTest, ASocialLinkNeedsTheNetworksTokenForThatAccount) {
    // Links a social account to Eve. The access token is added only when given, so the first call
    // sends none at all.
    const auto link = [&](const std::string& account, const std::string& token) {
        json parameters = {
            {"social_id", account}, {"name", "Ann Facebook"}, {"image_url", ""}, {"social_type_id", 1}};
        if (!token.empty())
            parameters["access_token"] = token;
        return call("users.php", "addsocial", eve, parameters);
    };
    EXPECT_EQ(link("100001", "").at("success"), false);
    // A token the test network never issued.
    EXPECT_EQ(link("100001", "0123456789abcdef0123456789abcdef").at("success"), false);
    auto http = client();
    // A real token, but one issued for account 100002.
    const std::string bobsToken = testsupport::oauth::tokenFor(*http, "100002");
    EXPECT_EQ(link("100001", bobsToken).at("success"), false) << "a token of another account";
    const std::string annsToken = testsupport::oauth::tokenFor(*http, "100001");
    const json linked = link("100001", annsToken);
    ASSERT_EQ(linked.at("success"), true) << linked.dump();
    EXPECT_EQ(linked.at("data").at("socials").at(0).at("id"), "100001");
    // After expiry, the same token that just worked is refused, so the token is checked on each
    // link.
    server->socialNetworks().expireTokens();
    EXPECT_EQ(link("100001", annsToken).at("success"), false) << "an expired token";
}

// Cid is a friend of Ann, who is in the Secret base; he is neither Bob's friend nor invited.
TEST_F(RestRightsTest, AMembersFriendNeitherSeesNorEntersAPrivateRoom) {
    // Puts Ann inside the Secret base, which makes her friend Cid's lists include it if friendship
    // were enough.
    ASSERT_EQ(hub(ann, "joinHub", "hub-secret", secretBase).at("success"), true);
    const std::string cid = logIn("G_1003", "pw1003");

    // The friends list is where a friend's rooms show up; the Secret base must not appear there
    // for Cid.
    EXPECT_FALSE(
        lists(call("chats.php", "list", cid, {{"type", "friend_chat"}, {"cat_id", ""}}), secretBase));
    EXPECT_FALSE(
        lists(call("chats.php", "list", cid, {{"type", "my_chat"}, {"user_id", userId(bob)}, {"cat_id", ""}}),
              secretBase));
    // The three ways in: join the room, join its hub, read its details.
    const json entries[] = {
        call("chats.php", "join", cid, {{"chat_id", secretBase}, {"wifi", true}, {"phone_type", 0}}),
        hub(cid, "joinHub", "hub-secret", secretBase),
        call("chats.php", "get", cid, {{"chat_id", secretBase}}),
    };
    for (const json& refused : entries)
        EXPECT_EQ(refused.at("success"), false) << refused.dump();
    // His friends list does show the rooms Ann is in that admit him.
    ASSERT_EQ(hub(ann, "createHub", "hub-castle", roomId("Castle build")).at("success"), true);
    EXPECT_TRUE(lists(call("chats.php", "list", cid, {{"type", "friend_chat"}, {"cat_id", ""}}),
                      roomId("Castle build")));
}

} // namespace
