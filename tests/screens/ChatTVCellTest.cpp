/*
 * Checks that ChatTVCell fills its labels, icons and five star images from a ChatRoom parsed from
 * JSON. Reusing one cell for a second room checks that every field is overwritten rather than left
 * over. starsOf reads star(1) to star(5) in order, so each case lists the images left to right.
 */
#include "screens/common/ChatTVCell.h"

#include "model/ChatRoom.h"
#include "model/JsonMapper.h"
#include "platform/ui/ImageView.h"

#include <QJsonDocument>
#include <QLabel>
#include <gtest/gtest.h>

namespace {

// Parses the text and maps it into a ChatRoom. Invalid JSON gives Qt's null document, whose
// object() is empty.
std::shared_ptr<ChatRoom> room(const char* json) {
    return JsonMapper::recordFromJson<ChatRoom>(QJsonDocument::fromJson(json).object());
}

QStringList starsOf(const ChatTVCell& cell) {
    QStringList names;
    for (int number = 1; number <= 5; ++number) {
        names.append(cell.star(number)->imageName());
    }
    return names;
}

const QString on = QStringLiteral("star_green_on.png");
const QString off = QStringLiteral("star_green_off.png");
const QString white = QStringLiteral("star_white.png");

} // namespace

// Values 0 to 5 light that many stars, and 6 or -1 turn all five white. One cell serves every
// case, so each value must reset all five stars.
TEST(ChatTVCellTest, StarsFollowTheValueAndOutOfRangeValuesShowWhiteStars) {
    const struct {
        int value;
        QStringList stars;
    } cases[] = {
        {0, {off, off, off, off, off}},
        {3, {on, on, on, off, off}},
        {5, {on, on, on, on, on}},
        {6, {white, white, white, white, white}},
        {-1, {white, white, white, white, white}},
    };
    ChatTVCell cell;
    for (const auto& test : cases) {
        cell.setStarValue(test.value);
        EXPECT_EQ(starsOf(cell), test.stars) << test.value;
    }
}

TEST(ChatTVCellTest, FillsFromTheRoomWithTheHostsMeanRatingAndTheFullMask) {
    ChatTVCell cell;
    EXPECT_TRUE(cell.maskChatFull()->isHidden());
    // The mean rating is 37 / 10 = 3.7 and shows three green stars, so the fraction is dropped.
    // All 4 of 4 slots are filled, which shows the full mask.
    cell.setValue(room(R"({"topic": "Talk", "desc": "About redstone", "slots": 4, "slots_filled": 4,
                           "voice_enabled": 1, "status": 1,
                           "host": {"name": "G_2000", "alias": "Alice",
                                    "ratings": [{"rating_id": 1, "ratings_count": 10,
                                                 "rating_total_value": 37}]}})"));
    EXPECT_EQ(cell.txtTitle()->text(), QStringLiteral("Talk"));
    EXPECT_EQ(cell.txtDescription()->text(), QStringLiteral("About redstone"));
    EXPECT_EQ(cell.txtOwner()->text(), QStringLiteral("Hosted by Alice"));
    EXPECT_EQ(cell.lblUsers()->text(), QStringLiteral("4/4"));
    EXPECT_EQ(cell.icoVoice()->imageName(), QStringLiteral("icon_voice_on.png"));
    EXPECT_EQ(cell.icoOnline()->imageName(), QStringLiteral("icon_online.png"));
    EXPECT_FALSE(cell.maskChatFull()->isHidden());
    EXPECT_EQ(starsOf(cell), (QStringList{on, on, on, off, off}));

    // The same cell reused for a room with places left, a host without alias and without ratings.
    cell.setValue(room(R"({"topic": "Quiet", "slots": 4, "slots_filled": 1, "voice_enabled": 0, "status": 0,
                           "host": {"name": "G_3000"}})"));
    EXPECT_EQ(cell.txtOwner()->text(), QStringLiteral("Hosted by G_3000"));
    EXPECT_EQ(cell.icoVoice()->imageName(), QStringLiteral("icon_voice_off.png"));
    EXPECT_EQ(cell.icoOnline()->imageName(), QStringLiteral("icon_offline.png"));
    EXPECT_TRUE(cell.maskChatFull()->isHidden());
    EXPECT_EQ(starsOf(cell), (QStringList{off, off, off, off, off}));
}
