/*
 * These tests check the room listing of RoomsApi against a server filled from the example seed
 * file named by DEVSERVER_SEED. SetUp seeds it and logs in as G_1001. topicsListed sends a "list"
 * request for category 1 with the current token, privacy and chat_type, and collects each listed
 * room's topic in reply order. Tests reassign token to list as another user and answer an
 * invitation to see a room disappear. They also check refusals and read PocketMine server rooms
 * directly from the room store.
 */
#include "rest/ApiError.h"
#include "rest/RestServer.h"
#include "rest/RoomsApi.h"

#include <fstream>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

using nlohmann::json;

// Room lists by privacy and game type, as the example seed's first user (G_1001) sees them: one public
// server, a private server of G_1002 that G_1001 is invited to, and a private server of G_1003, G_1001's
// friend.
class RoomListingTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::ifstream file(DEVSERVER_SEED);
        server.seed(json::parse(file));
        // topicsListed reads this member on each call, so reassigning it changes whose view is
        // listed.
        token = server.accounts().logIn("G_1001", "pw1001", {}).at("token");
    }

    std::vector<std::string> topicsListed(const std::string& privacy, const std::string& gameType) {
        devserver::ApiRequest request;
        request.action = "list";
        request.fields = {{"token", token}, {"cat_id", "1"}, {"chat_type", gameType}, {"privacy", privacy}};
        // A fresh RoomsApi is built over the live stores on each call, so changes made between
        // calls show up in the next list.
        devserver::RoomsApi api(server.accounts(), server.rooms(), server.friends());
        std::vector<std::string> topics;
        for (const json& room : api.handle("chats", request))
            topics.push_back(room.at("topic"));
        return topics;
    }

    devserver::RestServer server{devserver::RestSettings{}};
    std::string token;
};

TEST_F(RoomListingTest, EachPrivacyAndGameTypeListsItsRooms) {
    using Topics = std::vector<std::string>;
    struct Case {
        const char* privacy;
        const char* gameType;
        Topics topics;
    };
    // Under game type "0", each privacy lists its one seeded room. Under "1" and "2", only one of
    // those rooms remains, so privacy "2" with type "1" is empty while "2" with "2" gives "Friends
    // only".
    const Case cases[] = {
        {"0", "0", Topics{"Castle build"}}, {"1", "0", Topics{"Secret base"}},
        {"2", "0", Topics{"Friends only"}}, {"0", "2", Topics{}},
        {"1", "1", Topics{"Secret base"}},  {"2", "1", Topics{}},
        {"2", "2", Topics{"Friends only"}},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(std::string("privacy ") + each.privacy + ", game type " + each.gameType);
        EXPECT_EQ(topicsListed(each.privacy, each.gameType), each.topics);
    }
}

TEST_F(RoomListingTest, TheHostSeesItsOwnPrivateRoomsAndADeclinedInvitationHidesTheRoom) {
    // G_1002 is the host of "Secret base" and sees it without any invitation.
    token = server.accounts().logIn("G_1002", "pw1002", {}).at("token");
    EXPECT_EQ(topicsListed("1", "0"), std::vector<std::string>{"Secret base"});

    token = server.accounts().logIn("G_1001", "pw1001", {}).at("token");
    const json invitations = server.friends().invitations(server.accounts().userIdByName("G_1001"));
    // The seed gives G_1001 exactly one invitation. Declining it, with the answer false, removes
    // the private room from G_1001's list.
    ASSERT_EQ(invitations.size(), 1u);
    server.friends().answerInvitation(server.accounts().userIdByName("G_1001"), invitations.at(0).at("id"),
                                      false);
    EXPECT_TRUE(topicsListed("1", "0").empty());
}

TEST_F(RoomListingTest, AnUnknownPrivacyOrGameTypeIsRefused) {
    // "3" is out of range for privacy and for game type alike, and either one makes the request
    // throw.
    EXPECT_THROW(topicsListed("3", "0"), devserver::ApiError);
    EXPECT_THROW(topicsListed("0", "3"), devserver::ApiError);
}

TEST_F(RoomListingTest, PocketMineServersAreListedAsRoomsCarryingTheirServer) {
    const json rooms = server.rooms().pmServerRooms();
    // The seed's two PocketMine servers come back as rooms, each carrying its server under
    // "pm_server". Only the first has survival set.
    ASSERT_EQ(rooms.size(), 2u);
    EXPECT_EQ(rooms.at(0).at("id"), 1);
    EXPECT_EQ(rooms.at(0).at("slots"), 20);
    EXPECT_EQ(rooms.at(0).at("slots_filled"), 3);
    EXPECT_EQ(rooms.at(0).at("survival"), 1);
    EXPECT_EQ(rooms.at(0).at("pm_server").at("hostip"), "192.0.2.10");
    EXPECT_EQ(rooms.at(1).at("survival"), 0);
}

} // namespace
