/*
 * These tests drive a RestServer's stores in-process, without starting it or sending HTTP. SetUp
 * seeds one category, signs up a host and a guest, and has the host create a four-place room and
 * open a hub for it. The guest then joins that hub, so each test begins with an open room holding
 * two. The first test attempts every host-only action as the guest and checks the refusal and the
 * unchanged room. The second empties the room and reopens it.
 */
#include "rest/ApiError.h"
#include "rest/RestServer.h"
#include "rest/UsersApi.h"

#include <functional>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

// What only a room's host may do, and how a saved room goes offline and comes back.
class RoomHostingTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The category is seeded first because settings.categoryId below names its id 3.
        server.rooms().seed(nlohmann::json::parse(R"({"categories": [{"id": 3, "title": "Chats"}]})"));
        host = server.accounts().signUp("G_1", "g1@example.org", "pw", {}).at("userinfo").at("id");
        guest = server.accounts().signUp("G_2", "g2@example.org", "pw", {}).at("userinfo").at("id");
        settings.categoryId = 3;
        settings.topic = "Talk";
        settings.places = 4;
        room = server.rooms().create(host, settings, {}).at("id");
        server.rooms().createHub(host, "hub-1", room, {});
        // The guest joining through the host's hub is what makes slots_filled 2 in both tests.
        server.rooms().joinHub(guest, "hub-1", room);
    }

    // The server is built with default settings and never started.
    devserver::RestServer server{devserver::RestSettings{}};
    devserver::RoomStore::Settings settings;
    int host = 0, guest = 0, room = 0;
};

TEST_F(RoomHostingTest, AGuestCannotEditCloseDeleteKickOrBan) {
    // Four attempts call the room store directly. The ban goes through UsersApi's "permission"
    // action with the guest's own login token, aimed at the host.
    const std::pair<const char*, std::function<void()>> refused[] = {
        {"edit", [&] { server.rooms().edit(guest, room, settings); }},
        {"close", [&] { server.rooms().close(guest, room); }},
        {"delete", [&] { server.rooms().remove(guest, room); }},
        {"kick", [&] { server.rooms().kick(guest, "hub-1", host); }},
        {"ban",
         [&] {
             devserver::ApiRequest request;
             request.action = "permission";
             request.fields = {{"token", server.accounts().logIn("G_2", "pw", {}).at("token")},
                               {"user_id", std::to_string(host)},
                               {"chat_id", std::to_string(room)},
                               {"perm", "1"}};
             devserver::UsersApi(server.accounts(), server.rooms(), server.socialNetworks(), "")
                 .handle(request);
         }},
    };
    // Reaching ADD_FAILURE means the attempt returned instead of throwing ApiError.
    for (const auto& [name, attempt] : refused) {
        SCOPED_TRACE(name);
        try {
            attempt();
            ADD_FAILURE() << "not refused";
        } catch (const devserver::ApiError& error) {
            EXPECT_STREQ(error.what(), "Only the room's host can do that");
        }
    }
    // After every refusal, the room must still be open with two members and the host not banned,
    // so no refused attempt left a partial change behind.
    EXPECT_EQ(server.rooms().room(room).at("status"), 1);
    EXPECT_EQ(server.rooms().room(room).at("slots_filled"), 2);
    EXPECT_FALSE(server.accounts().isBanned(room, host));
}

TEST_F(RoomHostingTest, TheHostsLeaveClosesTheRoomAndHostingItAgainReopensIt) {
    server.rooms().leave(guest, room);
    EXPECT_EQ(server.rooms().room(room).at("status"), 1);
    // The guest leaving leaves the room open; the host leaving sets status to 0, after which a
    // join is refused.
    server.rooms().leave(host, room);
    EXPECT_EQ(server.rooms().room(room).at("status"), 0);
    EXPECT_THROW(server.rooms().join(guest, room, {}), devserver::ApiError);

    // A new hub from the host reopens the room and removes closed_time, and the guest can join
    // again.
    server.rooms().createHub(host, "hub-2", room, {});
    EXPECT_EQ(server.rooms().room(room).at("status"), 1);
    EXPECT_FALSE(server.rooms().room(room).contains("closed_time"));
    server.rooms().join(guest, room, {});
    EXPECT_EQ(server.rooms().room(room).at("slots_filled"), 2);
}

} // namespace
