/*
 * Checks CacheController's look-ups over tables built from JSON by JsonMapper. The fixture fills a
 * private cache with two categories, two ratings, three permission levels and one social network,
 * with some identifiers written as strings. Each test can then show that an id given as a string
 * or an integer finds the same record, and that a missing id gives nothing. The last test uses a
 * fresh cache, because the shared instance keeps what earlier sign-ins stored.
 */
#include "backend/CacheController.h"

#include "model/ChatRatingMetaInfo.h"
#include "model/ChatRoomCategory.h"
#include "model/ChatSocialType.h"
#include "model/ChatUserPermission.h"
#include "model/JsonMapper.h"

#include <QJsonDocument>
#include <gtest/gtest.h>

namespace {

// Turns a JSON array literal into records of type R, so the fixture can write its tables inline.
template <typename R> RecordList<R> table(const char* json) {
    return JsonMapper::recordsFromData<R>(QByteArray(json));
}

class CacheControllerTest : public ::testing::Test {
protected:
    CacheControllerTest() {
        cache.setCategories(
            table<ChatRoomCategory>(R"([{"id": 1, "title": "Servers"}, {"id": "3", "title": "Chats"}])"));
        cache.setRatings(
            table<ChatRatingMetaInfo>(R"([{"id": 1, "title": "Fun"}, {"id": 2, "title": "Skill"}])"));
        // Levels 10 and 12 share type 1, and level 12 gives some fields as strings. This lets the
        // type look-up show which of two matches it returns, and lets the rights getters show
        // string values read as numbers.
        cache.setPermissions(table<ChatUserPermission>(R"([
            {"id": 10, "type": 1, "title": "User", "text_perm": 2, "voice_perm": 2, "chat_edit_perm": 0},
            {"id": 11, "type": 0, "title": "Banned", "text_perm": 0, "voice_perm": 0, "chat_edit_perm": 0},
            {"id": 12, "type": "1", "title": "Moderator", "text_perm": 2, "voice_perm": "2", "chat_edit_perm": 1}])"));
        cache.setSocial_types(
            table<ChatSocialType>(R"([{"id": 1, "string_id": "facebook", "name": "Facebook"}])"));
    }

    CacheController cache;
};

TEST_F(CacheControllerTest, LooksUpByIntegerIdentifier) {
    EXPECT_EQ(cache.getRoomCategoryFromId(ModelValue("1"))->title(), "Servers");
    EXPECT_EQ(cache.getRoomCategoryFromId(ModelValue(3))->title(), "Chats");
    EXPECT_FALSE(cache.getRoomCategoryFromId(ModelValue(2)));
    EXPECT_EQ(cache.getRatingMetaInfo(ModelValue(2))->title(), "Skill");
    EXPECT_FALSE(cache.getRatingMetaInfo(ModelValue()));
    EXPECT_EQ(cache.getPermission(ModelValue("12"))->title(), "Moderator");
    EXPECT_FALSE(cache.getPermission(ModelValue(99)));
    EXPECT_EQ(cache.getSocialType(ModelValue("1"))->name(), "Facebook");
    EXPECT_FALSE(cache.getSocialType(ModelValue(2)));
}

TEST_F(CacheControllerTest, PermissionKindGivesTheEarliestLevel) {
    // Type 1 matches ids 10 and 12, and the earlier entry, User, is returned; no level has type 5.
    EXPECT_EQ(cache.getPermissionFromType(1)->title(), "User");
    EXPECT_EQ(cache.getPermissionFromType(0)->title(), "Banned");
    EXPECT_FALSE(cache.getPermissionFromType(5));
}

TEST_F(CacheControllerTest, PermissionRightsAreZeroForUnknownLevels) {
    // Level 12's voice right is written as "2" yet reads as 2. Id 99 has no level, so every right
    // reads 0.
    EXPECT_EQ(cache.getChatRoomEditablePermission(ModelValue(12)), 1);
    EXPECT_EQ(cache.getTextPermission(ModelValue(10)), 2);
    EXPECT_EQ(cache.getVoicePermission(ModelValue(12)), 2);
    EXPECT_EQ(cache.getChatRoomEditablePermission(ModelValue(99)), 0);
    EXPECT_EQ(cache.getTextPermission(ModelValue(99)), 0);
    EXPECT_EQ(cache.getVoicePermission(ModelValue(99)), 0);
}

TEST_F(CacheControllerTest, StringIdLookUpSearchesEveryNetworkOfTheLastReply) {
    EXPECT_FALSE(cache.getSocialTypeFromStringId("facebook")) << "social_types_temp is still empty";
    // googleplus is disabled yet still found, because the string-id look-up searches
    // social_types_temp. The match is case-sensitive, so "Facebook" finds nothing.
    cache.setSocial_types_temp(table<ChatSocialType>(
        R"([{"id": 1, "string_id": "facebook"}, {"id": 2, "string_id": "googleplus", "enabled": "0"}])"));
    EXPECT_EQ(cache.getSocialTypeFromStringId("googleplus")->id().toInt(), 2);
    EXPECT_FALSE(cache.getSocialTypeFromStringId("Facebook"));
}

TEST(CacheController, EmptyTablesFindNothingAndTheInstanceIsShared) {
    EXPECT_EQ(&CacheController::getInstance(), &CacheController::getInstance());
    // A cache of its own: the shared one holds what a sign-in of an earlier test handed it.
    const CacheController cache;
    // A cache that was never filled returns nothing from every look-up and zero from every rights
    // getter.
    EXPECT_FALSE(cache.getRoomCategoryFromId(ModelValue(1)));
    EXPECT_FALSE(cache.getPermissionFromType(0));
    EXPECT_EQ(cache.getVoicePermission(ModelValue(1)), 0);
    EXPECT_FALSE(cache.getSocialTypeFromStringId("facebook"));
}

} // namespace
