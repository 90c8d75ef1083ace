/*
 * These tests check RestServer::seed. The first seeds the example file and compares the stores
 * with the file's contents. It checks category counts, server and room counts, the first room's
 * host and topic, that every room is offline, and G_1001's friend and invitation. The second seeds
 * a fresh server with each malformed document and expects an ApiError whose message starts with
 * the listed reason.
 */
#include "rest/ApiError.h"
#include "rest/RestServer.h"

#include <fstream>
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

using nlohmann::json;

// The example seed gives a local run its categories, PocketMine servers and rooms with their hosts.
TEST(SeedTest, ExampleSeedFillsTheStores) {
    std::ifstream file(DEVSERVER_SEED);
    const json seed = json::parse(file);
    devserver::RestServer server(devserver::RestSettings{});
    server.seed(seed);

    // The argument selects a list of categories; the example seed yields 3 under 0 and 2 under 1.
    EXPECT_EQ(server.rooms().categories(0).size(), 3u);
    EXPECT_EQ(server.rooms().categories(1).size(), 2u);
    // The counts are taken from the seed's own arrays, so adding servers or rooms to the file
    // keeps this test valid. The ASSERT guards the at(0) reads below.
    EXPECT_EQ(server.rooms().pmServers().size(), seed.at("pmservers").size());
    const json rooms = server.rooms().rooms({});
    ASSERT_EQ(rooms.size(), seed.at("rooms").size());
    EXPECT_EQ(rooms.at(0).at("host").at("name"), "G_1001");
    EXPECT_EQ(rooms.at(0).at("topic"), "Castle build");
    // Saved rooms whose hosts are not there: listed, but offline until each host opens its room.
    for (const json& room : rooms)
        EXPECT_EQ(room.at("status"), 0) << room.at("topic");
    // Since every seeded room is offline, the first category's room_count is expected to be 0.
    EXPECT_EQ(server.rooms().categories(0).at(0).at("room_count"), 0);
    // G_1001 is a friend of G_1003 and invited to G_1002's private server.
    const int ann = server.accounts().userIdByName("G_1001");
    // friendIds returns a set, so this requires G_1003 to be the only friend.
    EXPECT_EQ(server.friends().friendIds(ann), std::set<int>{server.accounts().userIdByName("G_1003")});
    EXPECT_EQ(server.friends().invitedRoomIds(ann).size(), 1u);
}

TEST(SeedTest, MalformedSeedsAreRefusedWithTheReason) {
    // Each bad seed is complete apart from its one fault. For example, the "Unknown category" case
    // names a real host but seeds no categories, and the invitation case has users but no room for
    // the topic.
    const std::pair<const char*, const char*> cases[] = {
        {R"([])", "the seed must be an object"},
        {R"({"categories": {}})", "\"categories\", \"pmservers\" and \"rooms\" must be arrays"},
        {R"({"categories": [{"title": "No id"}]})", "every category needs a numeric \"id\" and a \"title\""},
        {R"({"pmservers": [{"id": 1, "hostip": "192.0.2.1"}]})",
         "every PocketMine server needs a numeric \"id\", a \"hostip\" and a \"hostport\""},
        {R"({"rooms": [{"topic": "Nobody hosts"}]})", "every room needs the account name of its \"host\""},
        {R"({"rooms": [{"host": "G_404", "topic": "x"}]})", "Unknown user"},
        {R"({"users": [{"name": "G_1", "password": "pw"}], "rooms": [{"host": "G_1", "topic": "x"}]})",
         "Unknown category"},
        {R"({"users": [{"name": "G_1", "password": "pw"}], "categories": [{"id": 3, "title": "Chats"}],
             "rooms": [{"host": "G_1", "topic": "x", "slots": "many"}]})",
         "a room has a value of the wrong type"},
        {R"({"friends": [["G_404"]]})", "every friendship is a pair of account names"},
        {R"({"users": [{"name": "G_1", "password": "pw"}, {"name": "G_2", "password": "pw"}],
             "invitations": [{"from": "G_1", "to": "G_2", "topic": "Nowhere"}]})",
         "an invitation names a room its sender does not host"},
    };
    for (const auto& [seed, reason] : cases) {
        SCOPED_TRACE(seed);
        // A new server for each case keeps anything seeded before a failure from affecting the
        // next case.
        devserver::RestServer server(devserver::RestSettings{});
        try {
            server.seed(json::parse(seed));
            ADD_FAILURE() << "accepted";
        } catch (const devserver::ApiError& error) {
            // rfind(reason, 0) equals 0 only when the message begins with the reason, so text
            // after it is allowed.
            EXPECT_EQ(std::string(error.what()).rfind(reason, 0), 0u) << error.what();
        }
    }
}

} // namespace
