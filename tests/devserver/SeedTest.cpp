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

    EXPECT_EQ(server.rooms().categories(0).size(), 3u);
    EXPECT_EQ(server.rooms().categories(1).size(), 2u);
    EXPECT_EQ(server.rooms().pmServers().size(), seed.at("pmservers").size());
    const json rooms = server.rooms().rooms({});
    ASSERT_EQ(rooms.size(), seed.at("rooms").size());
    EXPECT_EQ(rooms.at(0).at("host").at("name"), "G_1001");
    EXPECT_EQ(rooms.at(0).at("topic"), "Castle build");
    // Two open rooms in the top category of player-hosted servers.
    EXPECT_EQ(server.rooms().categories(0).at(0).at("room_count"), 2);
}

TEST(SeedTest, MalformedSeedsAreRefusedWithTheReason) {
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
    };
    for (const auto& [seed, reason] : cases) {
        SCOPED_TRACE(seed);
        devserver::RestServer server(devserver::RestSettings{});
        try {
            server.seed(json::parse(seed));
            ADD_FAILURE() << "accepted";
        } catch (const devserver::ApiError& error) {
            EXPECT_EQ(std::string(error.what()).rfind(reason, 0), 0u) << error.what();
        }
    }
}

} // namespace
