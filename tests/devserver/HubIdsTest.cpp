#include "rest/HubIds.h"

#include <gtest/gtest.h>

namespace {

// The identifiers the application derives for the same rooms (its model tests hold the same values): derived
// otherwise, the devserver would guard identifiers no application sends and leave the real ones to anyone.
TEST(HubIdsTest, AreTheOnesTheApplicationDerives) {
    // MD5 of "42|G_1|Fun room".
    EXPECT_EQ(devserver::chatHubId(42, "G_1", "Fun room"), "G_1_124d38eff95fa385d1cf35521244e756");
    // MD5 of "7|pmhost|G_1", whether the server's id is a number or text.
    for (const nlohmann::json& server : {nlohmann::json{{"id", 7}, {"hostname", "pmhost"}},
                                         nlohmann::json{{"id", "7"}, {"hostname", "pmhost"}}})
        EXPECT_EQ(devserver::pocketMineHubId(server, "G_1"), "G_1_5a9305fc30de8c836b1f949c943d907f");
}

} // namespace
