/*
 * Tests the devserver's AccountStore ratings and FriendStore friends and invitations on stores
 * built fresh for each case. RoomStore takes the account store, and FriendStore takes both,
 * through their constructors. Users are created through sign-up, and their ids feed the rating,
 * friend and invitation calls.
 */
#include "rest/AccountStore.h"
#include "rest/FriendStore.h"
#include "rest/RoomStore.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

using nlohmann::json;

class FriendsStoreTest : public ::testing::Test {
protected:
    int user(const std::string& name) {
        // Sign-up returns JSON whose userinfo.id is the new user's id. The name also forms the
        // e-mail address.
        return accounts.signUp(name, name + "@example.org", "pw", {}).at("userinfo").at("id");
    }

    devserver::AccountStore accounts;
    // These members must follow accounts: members are initialised in declaration order, so the
    // stores they are given must already exist.
    devserver::RoomStore rooms{accounts};
    devserver::FriendStore friends{accounts, rooms};
};

// A rater counts once per kind of rating: rating again replaces the earlier value.
TEST_F(FriendsStoreTest, RatingsCountOncePerRater) {
    const int rated = user("G_1");
    const int ann = user("G_2");
    const int bob = user("G_3");
    accounts.rate(ann, rated, 1, 5);
    // Ann rating kind 1 again replaces her 5 with 2, leaving a count of 1 and a total of 2.
    accounts.rate(ann, rated, 1, 2);
    const json afterAnn = accounts.ratingsOf(rated);
    ASSERT_EQ(afterAnn.size(), 1u);
    EXPECT_EQ(afterAnn.at(0).at("ratings_count"), 1);
    EXPECT_EQ(afterAnn.at(0).at("rating_total_value"), 2);

    accounts.rate(bob, rated, 1, 4);
    // Bob's 4 on kind 1 gives a count of 2 and a total of 2 + 4 = 6. His kind 2 rating forms a
    // second entry with a count of 1.
    accounts.rate(bob, rated, 2, 3);
    const json both = accounts.ratingsOf(rated);
    ASSERT_EQ(both.size(), 2u);
    EXPECT_EQ(both.at(0).at("ratings_count"), 2);
    EXPECT_EQ(both.at(0).at("rating_total_value"), 6);
    EXPECT_EQ(both.at(1).at("ratings_count"), 1);
}

// The friends list is the asking user's; an invitation reaches the invited user only.
TEST_F(FriendsStoreTest, FriendsAndInvitationsBelongToTheirUsers) {
    const int host = user("G_10");
    const int ann = user("G_11");
    const int bob = user("G_12");
    friends.add(host, 0, json::array({ann}));
    // Ann accepting the host's request makes her the host's accepted friend, and Bob sees no
    // friends.
    friends.respond(ann, host, true);

    ASSERT_EQ(friends.friends(host, devserver::FriendStore::accepted).size(), 1u);
    EXPECT_EQ(friends.friends(host, devserver::FriendStore::accepted).at(0).at("info").at("id"), ann);
    EXPECT_TRUE(friends.friends(bob, devserver::FriendStore::accepted).empty());

    // Seeds category 2 so the room below can be created in it.
    rooms.seed(json::parse(R"({"categories": [{"id": 2, "title": "Chats"}]})"));
    devserver::RoomStore::Settings settings;
    settings.categoryId = 2;
    settings.topic = "Castle";
    settings.places = 4;
    const int room = rooms.create(host, settings, {}).at("id");
    friends.invite(host, room, {ann});
    ASSERT_EQ(friends.invitations(ann).size(), 1u);
    EXPECT_EQ(friends.invitations(ann).at(0).at("chat_room").at("id"), room);
    EXPECT_TRUE(friends.invitations(bob).empty());
    EXPECT_TRUE(friends.invitations(host).empty());
    // The invited friend is listed for the room with invite_status 0 while the invitation is
    // unanswered.
    EXPECT_EQ(friends.inviteFriends(host, room).at(0).at("invite_status"), 0);
}

} // namespace
