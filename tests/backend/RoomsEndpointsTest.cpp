/*
 * Drives the room, hub and PocketMine server calls of the chat API client against the fixture's
 * development server, checking the request each one sends and what the server makes of it. Room
 * calls go as form fields to chats.php, categories.php or pmservers.php and are checked with
 * expectSent; hub calls go as a JSON body to chats.php, checked with expectSentJson, and their
 * result comes from an inner reply. Every test starts with a guest and a host signed up, the
 * client holding the host's token until actAs switches it. Later tests cover an unresolvable
 * PocketMine host and refusals of non-hosts and banned users.
 */
#include "BackendFixture.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QVariantList>
#include <nlohmann/json.hpp>

namespace {

using nlohmann::json;

class RoomsEndpointsTest : public BackendFixture {
protected:
    // Two signed-up users; the client holds the host's token.
    void SetUp() override {
        BackendFixture::SetUp();
        static int round = 0;
        // The counter gives each SetUp distinct names, e.g. "G_501" and "G_500" on the first run;
        // the host signs up last so its token stays on the client.
        const QString prefix = QStringLiteral("G_5%1").arg(round++);
        guest = signUp(prefix + QStringLiteral("1"));
        guestToken = client->userToken();
        host = signUp(prefix + QStringLiteral("0"));
        hostToken = client->userToken();
    }

    void actAs(const QString& token) { client->updateUserToken(token); }

    // The last request was a JSON body to chats.php with this action and these parameters besides
    // "client_uuid" and "token".
    void expectSentJson(const std::string& action, json expected) {
        const devserver::ApiRequest request = lastRequest();
        EXPECT_EQ(request.path, "/chatserver/apis/chats.php");
        EXPECT_EQ(request.action, action);
        EXPECT_EQ(request.contentType, "application/json");
        // JSON calls carry no Authorization header; the token travels in the body instead.
        EXPECT_EQ(request.authorization, "");
        // The client's current token is put into the expected body, so this must run before actAs
        // switches users.
        expected["client_uuid"] = BackendSettings::clientIdentifier().toStdString();
        expected["token"] = client->userToken().toStdString();
        EXPECT_EQ(request.json, expected) << action;
    }

    static int idOf(const Outcome& outcome) {
        // A failed outcome or a reply without an id gives 0.
        return outcome.data.value_or(QJsonValue()).toObject().value(QStringLiteral("id")).toInt();
    }

    int host = 0, guest = 0;
    QString hostToken, guestToken;
};

TEST_F(RoomsEndpointsTest, RoomOperationsSendTheirFormParameters) {
    const std::string hostText = std::to_string(host), guestText = std::to_string(guest);

    // A creative room with an invitation, and a survival room without any (no "invited_user_ids" at all).
    const Outcome creative = run([&](auto& api, auto ok, auto fail) {
        // Arguments map to fields in order: category, topic, description, slots, voice, public,
        // then a flag whose true value sends survival "0", the invited ids, wifi and phone type.
        api.createNewRoom(3, QStringLiteral("Lobby & co"), QStringLiteral("Talk + build"), 4, true, true,
                          true, QVariantList{guest}, true, 1, ok, fail);
    });
    // ASSERT, because the ids of both rooms are used by the steps below.
    ASSERT_TRUE(creative.data) << creative.error->toStdString();
    // The topic's "&" and the description's "+" must arrive as written, and the invited ids go as
    // a JSON array of id strings, e.g. ["42"].
    expectSent("chats.php", "create",
               {{"category", "3"},
                {"topic", "Lobby & co"},
                {"description", "Talk + build"},
                {"slots", "4"},
                {"voice_enabled", "1"},
                {"public", "1"},
                {"survival", "0"},
                {"invited_user_ids", json::array({guestText}).dump()},
                {"wifi", "1"},
                {"phone_type", "1"}});
    const Outcome survival = run([](auto& api, auto ok, auto fail) {
        // All flags false send "0" except survival, which becomes "1", and an empty description
        // still goes as an empty field.
        api.createNewRoom(1, QStringLiteral("Castle"), QString(), 2, false, false, false, {}, false, 0, ok,
                          fail);
    });
    ASSERT_TRUE(survival.data) << survival.error->toStdString();
    expectSent("chats.php", "create",
               {{"category", "1"},
                {"topic", "Castle"},
                {"description", ""},
                {"slots", "2"},
                {"voice_enabled", "0"},
                {"public", "0"},
                {"survival", "1"},
                {"wifi", "0"},
                {"phone_type", "0"}});
    // room is edited, joined and left below, while other is closed and deleted only at the end, so
    // the final detail of room still succeeds.
    const int room = idOf(creative), other = idOf(survival);
    const std::string roomText = std::to_string(room), otherText = std::to_string(other);

    // Each step names the endpoint file and action the request must carry and the fields expected,
    // checked after the call.
    struct Step {
        const char* file;
        const char* action;
        Operation op;
        Fields fields;
    };
    // In getRooms a null category goes as an empty cat_id, the second argument is not among the
    // sent fields, the third becomes chat_type and the fourth privacy, e.g. (3, false, 2, 1) sends
    // cat_id 3, chat_type 2, privacy 1.
    const Step steps[] = {
        {"categories.php",
         "list",
         [](auto& api, auto ok, auto fail) { api.getCategories(0, ok, fail); },
         {{"parent", "0"}}},
        {"chats.php",
         "list",
         [](auto& api, auto ok, auto fail) { api.getRooms(QVariant(), true, 1, 0, ok, fail); },
         {{"cat_id", ""}, {"chat_type", "1"}, {"privacy", "0"}}},
        {"chats.php",
         "list",
         [](auto& api, auto ok, auto fail) { api.getRooms(3, false, 2, 1, ok, fail); },
         {{"cat_id", "3"}, {"chat_type", "2"}, {"privacy", "1"}}},
        {"chats.php",
         "list",
         [](auto& api, auto ok, auto fail) { api.getMyRooms(QVariant(), QVariant(), ok, fail); },
         {{"user_id", ""}, {"cat_id", ""}, {"type", "my_chat"}}},
        {"chats.php",
         "list",
         [&](auto& api, auto ok, auto fail) { api.getMyRooms(host, 1, ok, fail); },
         {{"user_id", hostText}, {"cat_id", "1"}, {"type", "my_chat"}}},
        {"chats.php",
         "get_all_chats",
         [](auto& api, auto ok, auto fail) { api.getAllMyRooms(ok, fail); },
         {}},
        {"chats.php",
         "list",
         [](auto& api, auto ok, auto fail) { api.getFriendRooms(ok, fail); },
         {{"type", "friend_chat"}}},
        {"chats.php",
         "edit",
         [&](auto& api, auto ok, auto fail) {
             // Same flag mapping as create: false, false, false sends voice_enabled "0", public
             // "0", survival "1"; unlike create, the edit fields carry no wifi or phone_type.
             api.editRoom(room, 3, QStringLiteral("New topic"), QStringLiteral("d2"), 6, false, false, false,
                          QVariantList{guest}, ok, fail);
         },
         {{"room_id", roomText},
          {"category", "3"},
          {"topic", "New topic"},
          {"description", "d2"},
          {"slots", "6"},
          {"voice_enabled", "0"},
          {"invited_user_ids", json::array({guestText}).dump()},
          {"public", "0"},
          {"survival", "1"}}},
        {"chats.php",
         "set_status",
         [&](auto& api, auto ok, auto fail) { api.setStatus(1, room, 19132, ok, fail); },
         {{"chat_id", roomText}, {"status", "1"}, {"port", "19132"}}},
        {"chats.php",
         "set_slots",
         [&](auto& api, auto ok, auto fail) { api.setSlots(8, room, ok, fail); },
         {{"chat_id", roomText}, {"slots", "8"}}},
        {"chats.php",
         "join",
         [&](auto& api, auto ok, auto fail) { api.joinRoom(room, true, 0, ok, fail); },
         {{"chat_id", roomText}, {"wifi", "1"}, {"phone_type", "0"}}},
        {"chats.php",
         "get",
         [&](auto& api, auto ok, auto fail) { api.getRoomDetail(room, ok, fail); },
         {{"chat_id", roomText}}},
        {"chats.php",
         "get_all_users",
         [&](auto& api, auto ok, auto fail) { api.getAllUsersInChat(room, ok, fail); },
         {{"chat_id", roomText}}},
        {"chats.php",
         "leave",
         [&](auto& api, auto ok, auto fail) { api.leaveRoom(room, ok, fail); },
         {{"chat_id", roomText}}},
        {"chats.php",
         "leave",
         [&](auto& api, auto ok, auto fail) { api.leaveRoom(room, QStringLiteral("hub-9"), host, ok, fail); },
         {{"chat_id", roomText}, {"pID", hostText}, {"sID", "hub-9"}}},
        {"pmservers.php",
         "getpmservers",
         [](auto& api, auto ok, auto fail) { api.getPMServers(ok, fail); },
         {}},
        {"pmservers.php",
         "get",
         [](auto& api, auto ok, auto fail) { api.getPMServerDetails(7, ok, fail); },
         {{"pm_id", "7"}}},
        {"chats.php",
         "joinpm",
         [](auto& api, auto ok, auto fail) { api.joinPMServerRoom(7, ok, fail); },
         {{"pmserver_id", "7"}}},
        {"chats.php",
         "leavepm",
         [](auto& api, auto ok, auto fail) { api.leavePMServerRoom(7, ok, fail); },
         {{"pmserver_id", "7"}}},
        {"chats.php",
         "leavepm",
         [&](auto& api, auto ok, auto fail) {
             // The overload with hub name and player id adds sID and pID to the plain leave
             // fields, as in the leaveRoom step above.
             api.leavePMServerRoom(7, QStringLiteral("hub-9"), host, ok, fail);
         },
         {{"pmserver_id", "7"}, {"pID", hostText}, {"sID", "hub-9"}}},
        {"chats.php",
         "close",
         [&](auto& api, auto ok, auto fail) { api.closeRoom(other, ok, fail); },
         {{"chat_id", otherText}}},
        {"chats.php",
         "delete",
         [&](auto& api, auto ok, auto fail) { api.deleteRoom(other, ok, fail); },
         {{"chat_id", otherText}}},
    };
    // Unlike the friends test, a failed step does not end the loop, so every later step is still
    // checked.
    for (const Step& step : steps) {
        SCOPED_TRACE(std::string(step.file) + " " + step.action);
        const Outcome outcome = run(step.op);
        EXPECT_TRUE(outcome.data) << outcome.error.value_or(QString()).toStdString();
        expectSent(step.file, step.action, step.fields);
    }

    // What the devserver made of them: the edited room, its join reply with the invitations, the deleted one.
    const Outcome detail = run([&](auto& api, auto ok, auto fail) { api.getRoomDetail(room, ok, fail); });
    const QJsonObject reply = detail.data.value_or(QJsonValue()).toObject();
    const QJsonObject chat = reply.value(QStringLiteral("chat")).toObject();
    EXPECT_EQ(chat.value(QStringLiteral("topic")).toString(), QStringLiteral("New topic"));
    // 8 comes from set_slots, which ran after edit set 6.
    EXPECT_EQ(chat.value(QStringLiteral("slots")).toInt(), 8);
    EXPECT_EQ(chat.value(QStringLiteral("host")).toObject().value(QStringLiteral("id")).toInt(), host);
    EXPECT_EQ(reply.value(QStringLiteral("user")).toObject().value(QStringLiteral("id")).toInt(), host);
    EXPECT_TRUE(reply.value(QStringLiteral("users")).isArray());
    // Two invitations, matching the guest invited both at creation and in the edit.
    EXPECT_EQ(reply.value(QStringLiteral("invitations")).toArray().size(), 2);
    const Outcome deleted = run([&](auto& api, auto ok, auto fail) { api.getRoomDetail(other, ok, fail); });
    // The room deleted in the last step is no longer known to the server.
    EXPECT_EQ(deleted.error, QStringLiteral("Unknown room"));
}

TEST_F(RoomsEndpointsTest, HubOperationsSendJsonAndReadTheInnerReply) {
    // The room is created on the server directly, so its id is known without a create call.
    const int room = server->rooms().create(host, hostedChat(), {}).at("id");
    // Hub calls send userPort as an object of port texts; these calls give no ports and get the
    // single "19132".
    const json port0 = {{"port0", "19132"}};

    const Outcome created = run([&](auto& api, auto ok, auto fail) {
        api.createHub(QStringLiteral("hub-1"), host, room, true, 1, ok, fail);
    });
    ASSERT_TRUE(created.data) << created.error->toStdString();
    // Unlike the form calls, ids, flags and phone type keep their JSON types here, e.g. wifi true
    // and pID as a number.
    expectSentJson("createHub", {{"sID", "hub-1"},
                                 {"pID", host},
                                 {"chat_id", room},
                                 {"wifi", true},
                                 {"phone_type", 1},
                                 {"userPort", port0}});
    // The inner reply carries the hub's chat.
    EXPECT_EQ(
        created.data->toObject().value(QStringLiteral("chat")).toObject().value(QStringLiteral("id")).toInt(),
        room);

    actAs(guestToken);
    const Outcome joined = run([&](auto& api, auto ok, auto fail) {
        api.joinHub(QStringLiteral("hub-1"), guest, room, false, 0, ok, fail);
    });
    ASSERT_TRUE(joined.data) << joined.error->toStdString();
    expectSentJson("joinHub", {{"sID", "hub-1"},
                               {"pID", guest},
                               {"chat_id", room},
                               {"wifi", false},
                               {"phone_type", 0},
                               {"userPort", port0}});
    // Host and guest are both in the hub after the join.
    EXPECT_EQ(joined.data->toObject().value(QStringLiteral("users")).toArray().size(), 2);

    const Outcome ports = run([&](auto& api, auto ok, auto fail) {
        // Ports are numbered in list order, e.g. {19132, 19133} gives port0 "19132" and port1
        // "19133"; this call names the hub hubName rather than sID.
        api.updatePorts(QStringLiteral("hub-1"), guest, {19132, 19133}, ok, fail);
    });
    EXPECT_TRUE(ports.data) << ports.error.value_or(QString()).toStdString();
    expectSentJson(
        "userPortChange",
        {{"hubName", "hub-1"}, {"pID", guest}, {"userPort", {{"port0", "19132"}, {"port1", "19133"}}}});

    // Back to the host's token before kicking, so expectSentJson then expects the host's token in
    // the body.
    actAs(hostToken);
    const Outcome kicked =
        run([&](auto& api, auto ok, auto fail) { api.kickUser(guest, QStringLiteral("hub-1"), ok, fail); });
    EXPECT_TRUE(kicked.data) << kicked.error.value_or(QString()).toStdString();
    expectSentJson("kickuser", {{"pID", guest}, {"sID", "hub-1"}});

    // PocketMine hubs: a dotted address goes unchanged, a host name as the address it resolves to; the ports
    // go as text.
    struct PMCase {
        int server;
        const char* address;
        const char* sent;
    };
    // The second case relies on localhost resolving to 127.0.0.1.
    for (const PMCase& c : {PMCase{7, "10.1.2.3", "10.1.2.3"}, PMCase{8, "localhost", "127.0.0.1"}}) {
        SCOPED_TRACE(c.address);
        const Outcome pm = run([&](auto& api, auto ok, auto fail) {
            api.createPMHub(QStringLiteral("pmhub-%1").arg(c.server), host, c.server,
                            QString::fromLatin1(c.address), 19132, ok, fail);
        });
        ASSERT_TRUE(pm.data) << pm.error->toStdString();
        // For PocketMine hubs userPort is the plain port text rather than an object, and
        // pmserver_id stays a number.
        expectSentJson("createPMHub", {{"sID", "pmhub-" + std::to_string(c.server)},
                                       {"pID", host},
                                       {"pmserver_id", c.server},
                                       {"PMIP", c.sent},
                                       {"PMPort", "19132"},
                                       {"userPort", "19132"}});
        EXPECT_EQ(pm.data->toObject()
                      .value(QStringLiteral("pmserver"))
                      .toObject()
                      .value(QStringLiteral("id"))
                      .toInt(),
                  c.server);
    }

    // A refusal travels inside the inner reply.
    const Outcome unknown = run([&](auto& api, auto ok, auto fail) {
        api.joinHub(QStringLiteral("no-such-hub"), host, room, true, 0, ok, fail);
    });
    // The failure text is the server's own, not the client's generic one.
    EXPECT_EQ(unknown.error, QStringLiteral("Unknown hub"));
}

TEST_F(RoomsEndpointsTest, UnresolvablePocketMineHostSendsNothing) {
    // Requests are cleared first so the emptiness check below sees only what this call sends.
    server->clearRequests();
    const Outcome outcome = run([&](auto& api, auto ok, auto fail) {
        api.createPMHub(QStringLiteral("pmhub"), host, 7, QStringLiteral("no-such-host.invalid"), 19132, ok,
                        fail);
    });
    // Resolution fails before any request goes out, so the client's own text is reported, on the
    // main thread, and the server has no request.
    EXPECT_EQ(outcome.error, ChatAPIHandler::pmServerNotFoundText);
    EXPECT_TRUE(outcome.onMainThread);
    EXPECT_TRUE(server->requests().empty());
}

TEST_F(RoomsEndpointsTest, OnlyTheHostChangesARoomAndBannedUsersStayOut) {
    // Each refused call would change something checked below, e.g. edit sets the topic "Taken",
    // set_status 0 and set_slots 1.
    const int room = server->rooms().create(host, hostedChat("Mine"), {}).at("id");
    // The hub gives kickuser and joinHub a target.
    server->rooms().createHub(host, "hub-r", room, {});

    actAs(guestToken);
    const std::pair<const char*, Operation> refused[] = {
        {"edit",
         [&](auto& api, auto ok, auto fail) {
             api.editRoom(room, 3, QStringLiteral("Taken"), QString(), 5, true, true, false, {}, ok, fail);
         }},
        {"close", [&](auto& api, auto ok, auto fail) { api.closeRoom(room, ok, fail); }},
        {"delete", [&](auto& api, auto ok, auto fail) { api.deleteRoom(room, ok, fail); }},
        {"set_status", [&](auto& api, auto ok, auto fail) { api.setStatus(0, room, 1, ok, fail); }},
        {"set_slots", [&](auto& api, auto ok, auto fail) { api.setSlots(1, room, ok, fail); }},
        {"permission",
         [&](auto& api, auto ok, auto fail) { api.setUserPermission(host, room, 1, ok, fail); }},
        {"kickuser",
         [&](auto& api, auto ok, auto fail) { api.kickUser(host, QStringLiteral("hub-r"), ok, fail); }},
        {"createHub",
         [&](auto& api, auto ok, auto fail) {
             api.createHub(QStringLiteral("hub-x"), guest, room, true, 0, ok, fail);
         }},
    };
    for (const auto& [action, op] : refused) {
        SCOPED_TRACE(action);
        // Every action gets the same refusal text for the guest.
        EXPECT_EQ(run(op).error, QStringLiteral("Only the room's host can do that"));
    }
    const json unchanged = server->rooms().room(room);
    EXPECT_EQ(unchanged.at("topic"), "Mine");
    EXPECT_EQ(unchanged.at("status"), 1);
    EXPECT_EQ(unchanged.at("slots"), 5);

    // The host bans the guest, who then can join neither the room nor its hub.
    actAs(hostToken);
    // Permission 1 as set here bans the guest, as the two refusals below show.
    ASSERT_TRUE(
        run([&](auto& api, auto ok, auto fail) { api.setUserPermission(guest, room, 1, ok, fail); }).data);
    actAs(guestToken);
    const std::pair<const char*, Operation> joins[] = {
        {"join", [&](auto& api, auto ok, auto fail) { api.joinRoom(room, true, 0, ok, fail); }},
        {"joinHub", [&](auto& api, auto ok,
                        auto fail) { api.joinHub(QStringLiteral("hub-r"), guest, room, true, 0, ok, fail); }},
    };
    // Both the room join and the hub join are refused with the ban text.
    for (const auto& [action, op] : joins) {
        SCOPED_TRACE(action);
        EXPECT_EQ(run(op).error, QStringLiteral("You are banned from this room"));
    }
}

} // namespace
