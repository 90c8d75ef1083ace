/*
 * Checks the small answers that model records derive from their ModelValue fields: texts for
 * status codes, equality and lookups by id, a mean over rating tallies, a ban derived from
 * permission levels, and a label for a rating value. Several tests set the same kind of field once
 * as a number and once as numeric text. This shows that each answer does not depend on which of
 * the two the backend sent.
 */
#include "model/ChatPeer.h"
#include "model/ChatRatingMetaInfo.h"
#include "model/ChatRatingValue.h"
#include "model/ChatSocialType.h"
#include "model/ChatUser.h"
#include "model/ChatUserFriend.h"
#include "model/ChatUserPermission.h"
#include "model/ChatUserSocialInfo.h"
#include "model/JsonMapper.h"

#include <gtest/gtest.h>

namespace {

TEST(ChatUser, StatusTexts) {
    ChatUser user;
    // status 0 reads "online" while online 0 reads "offline", so the two fields map their codes to
    // different texts.
    user.status.set(ModelValue(0));
    user.online.set(ModelValue(0));
    EXPECT_EQ(user.getStatusString(), "online");
    EXPECT_EQ(user.getOnlineStatusString(), "offline");
    // These are set as text this time: status 2 reads "left" and online 1 reads "online".
    user.status.set(ModelValue("2"));
    user.online.set(ModelValue("1"));
    EXPECT_EQ(user.getStatusString(), "left");
    EXPECT_EQ(user.getOnlineStatusString(), "online");
}

TEST(ChatUser, EqualByIdAndFindsSocialAccounts) {
    const auto user =
        JsonMapper::recordFromJson<ChatUser>(QJsonDocument::fromJson(R"({"id": "12", "socials": [
        {"social_type_string_id": "facebook", "id": "fb-1"},
        {"social_type_string_id": "googleplus", "id": "gp-1"},
        {"social_type_string_id": "facebook", "id": "fb-2"}]})")
                                                 .object());
    // isEqualToUser compares ids by value, so the number 12 equals the string "12" and 13 does
    // not.
    ChatUser same;
    same.id.set(ModelValue(12));
    EXPECT_TRUE(user->isEqualToUser(same));
    same.id.set(ModelValue(13));
    EXPECT_FALSE(user->isEqualToUser(same));

    // With two facebook accounts in the list, the first one is returned.
    EXPECT_EQ(user->getSocialInfoForId("facebook")->id(), "fb-1");
    EXPECT_EQ(user->getSocialInfoForId("googleplus")->id(), "gp-1");
    EXPECT_FALSE(user->getSocialInfoForId("twitter"));
    // An unknown network, or a user with no socials, gives a null pointer.
    EXPECT_FALSE(ChatUser().getSocialInfoForId("facebook"));
}

TEST(ChatUser, MeanRating) {
    ChatUser user;
    EXPECT_FLOAT_EQ(user.getTotalRatings(), 0.0f);
    auto tally = [](int total, int count) {
        auto value = std::make_shared<ChatRatingValue>();
        value->rating_total_value.set(ModelValue(total));
        value->ratings_count.set(ModelValue(count));
        return value;
    };
    // 7 over 2 does not divide evenly: each tally's mean keeps its fraction.
    user.ratings.set({tally(7, 2), tally(3, 1)});
    EXPECT_FLOAT_EQ(user.getTotalRatings(), 3.25f);
    // A tally with a count of 0 is left out, and with no tallies left the mean is 0.
    user.ratings.set({tally(0, 0)});
    EXPECT_FLOAT_EQ(user.getTotalRatings(), 0.0f);
}

TEST(ChatUserPermission, TotalBanOnlyWithoutAnyRight) {
    struct Case {
        int text, voice, edit;
        bool ban;
    };
    // Any one nonzero right (text 2, voice 2 or edit 1) lifts the ban. All zeros is a total ban,
    // and so is a default permission with nothing set.
    for (const Case& c :
         {Case{0, 0, 0, true}, Case{2, 0, 0, false}, Case{0, 2, 0, false}, Case{0, 0, 1, false}}) {
        ChatUserPermission permission;
        permission.text_perm.set(ModelValue(c.text));
        permission.voice_perm.set(ModelValue(c.voice));
        permission.chat_edit_perm.set(ModelValue(c.edit));
        EXPECT_EQ(permission.isTotalBan(), c.ban) << c.text << c.voice << c.edit;
    }
    EXPECT_TRUE(ChatUserPermission().isTotalBan());
}

TEST(ChatRatingMetaInfo, LabelsValuesThatHaveOne) {
    ChatRatingMetaInfo kind;
    kind.max_value.set(ModelValue(5));
    // Without custom values, the number itself is the label.
    EXPECT_EQ(kind.getRatingStringFromValue(3), "3");

    kind.custom_values.set({"zero", "one", "two", "three", "four", "five"});
    EXPECT_EQ(kind.getRatingStringFromValue(0), "zero");
    EXPECT_EQ(kind.getRatingStringFromValue(5), "five");
    // Values past either end of the custom list fall back to the number.
    EXPECT_EQ(kind.getRatingStringFromValue(6), "6");
    EXPECT_EQ(kind.getRatingStringFromValue(-1), "-1");

    // With a shorter list, 4 is beyond it and is shown as a number.
    kind.custom_values.set({"zero", "one", "two"});
    EXPECT_EQ(kind.getRatingStringFromValue(2), "two");
    EXPECT_EQ(kind.getRatingStringFromValue(4), "4");
}

TEST(ChatUserFriend, SocialStringNamesTheOfferedNetwork) {
    auto facebook = std::make_shared<ChatSocialType>();
    facebook->id.set(ModelValue(1));
    facebook->name.set("Facebook");
    auto google = std::make_shared<ChatSocialType>();
    google->id.set(ModelValue("2"));
    google->name.set("Google+");

    ChatUserFriend friendEntry;
    // social_source is text and google's id is text, while facebook's id is a number; the match is
    // by value either way.
    friendEntry.social_source.set(ModelValue("2"));
    EXPECT_EQ(friendEntry.getSocialString({facebook, google}), "Google+");
    EXPECT_EQ(ChatUserFriend::getSocialString(ModelValue(1), {facebook, google}), "Facebook");
    // An id that matches no type, or an empty list of types, gives an empty string.
    EXPECT_EQ(ChatUserFriend::getSocialString(ModelValue(3), {facebook, google}), "");
    EXPECT_EQ(ChatUserFriend::getSocialString(ModelValue(1), {}), "");
}

TEST(ChatPeer, StartsUnconfirmed) {
    const ChatPeer peer("session-1");
    EXPECT_EQ(peer.sessionID, "session-1");
    EXPECT_FALSE(peer.confirmedOnline);
}

} // namespace
