// The user actions popover, the user tile and the room-user row, as the in-room screen, the friends screen
// and the room's users list show them.

#include "backend/CacheController.h"
#include "model/ChatRatingMetaInfo.h"
#include "model/ChatUser.h"
#include "model/ChatUserFriend.h"
#include "model/JsonMapper.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/RemoteImageView.h"
#include "platform/ui/StarRatingView.h"
#include "screens/common/FriendCell.h"
#include "screens/common/PopoverVC.h"
#include "screens/people/UserTVCell.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// Records what the popover reports.
class Recorder : public QObject, public PopoverVCDelegate {
public:
    // Each delegate callback appends one string to events, so a test can compare the exact calls
    // and their order, with a rating written as "rating N".
    void onRatingSet(int rating) override { events.append(QStringLiteral("rating %1").arg(rating)); }
    void onKickUser() override { events.append(QStringLiteral("kick")); }
    void onBanUser() override { events.append(QStringLiteral("ban")); }
    void onAction() override { events.append(QStringLiteral("action")); }
    QStringList events;
};

// Finds the centre of the given 1-based star: the width left after both margins is split evenly
// across maxRating stars. For example, width 200, margin 10 and 5 stars give 36 px per star, so
// star 3 is at x = 10 + 2.5 * 36 = 100, at half the height.
QPoint overStar(const platform::StarRatingView& stars, double star) {
    const double starWidth = (stars.width() - 2 * stars.horizontalMargin()) / stars.maxRating();
    return QPoint(static_cast<int>(stars.horizontalMargin() + (star - 0.5) * starWidth), stars.height() / 2);
}

// Returns the whole style sheet, so checks look for a colour inside it rather than comparing the
// sheet itself.
QString backgroundOf(const PopoverVC& popover) {
    return popover.styleSheet();
}

} // namespace

TEST(PopoverVCTest, SettersChangeOnlyForTheValuesTheyKnow) {
    PopoverVC popover;
    popover.setBackground(0);
    EXPECT_TRUE(backgroundOf(popover).contains(QStringLiteral("#3c6c20")));
    popover.setBackground(1);
    const QString brown = backgroundOf(popover);
    EXPECT_TRUE(brown.contains(QStringLiteral("#3e2a1e")));
    // An unknown value must leave the previous sheet as it was, character for character, not reset
    // it.
    for (int unknown : {2, -1}) {
        popover.setBackground(unknown);
        EXPECT_EQ(backgroundOf(popover), brown);
    }
    // Titles 1 and 2 both give "Remove", and 0 gives "Add as friend".
    popover.setActionButtonTitle(1);
    EXPECT_EQ(popover.btnAction()->text(), QStringLiteral("Remove"));
    popover.setActionButtonTitle(2);
    EXPECT_EQ(popover.btnAction()->text(), QStringLiteral("Remove"));
    popover.setActionButtonTitle(0);
    EXPECT_EQ(popover.btnAction()->text(), QStringLiteral("Add as friend"));
    popover.setBanButtonTitle(true);
    EXPECT_EQ(popover.btnBanUser()->text(), QStringLiteral("Unban User"));
    popover.setBanButtonTitle(false);
    EXPECT_EQ(popover.btnBanUser()->text(), QStringLiteral("Ban User"));

    // The popover starts at 2.5 stars, before any setRating call.
    EXPECT_EQ(popover.starRating()->rating(), 2.5f);
    popover.setRating(0);
    EXPECT_EQ(popover.starRating()->rating(), 0.0f);
}

TEST(PopoverVCTest, TheStarsReportTheStarUnderTheLiftedFingerOnly) {
    PopoverVC popover;
    Recorder recorder;
    popover.setDelegate(&recorder);
    // The popover is sized and shown so the stars have a real width; the check that follows makes
    // sure overStar points fall on different stars.
    popover.resize(PopoverVC::kWidth, PopoverVC::kHeightWithUserActions);
    popover.show();
    platform::StarRatingView* stars = popover.starRating();
    ASSERT_GT(stars->width(), 40);

    // Pressing over star 1 and dragging over star 4 reports nothing. Only the release reports,
    // using the star under the release point, and the view's rating takes that value too.
    QTest::mousePress(stars, Qt::LeftButton, {}, overStar(*stars, 1));
    QTest::mouseMove(stars, overStar(*stars, 4));
    EXPECT_TRUE(recorder.events.isEmpty());
    QTest::mouseRelease(stars, Qt::LeftButton, {}, overStar(*stars, 3));
    EXPECT_EQ(recorder.events, QStringList{QStringLiteral("rating 3")});
    EXPECT_EQ(stars->rating(), 3.0f);
}

TEST(PopoverVCTest, ButtonsReachTheDelegateAndTheActionOutlivesTheUserRow) {
    PopoverVC popover;
    auto recorder = std::make_unique<Recorder>();
    popover.setDelegate(recorder.get());
    popover.btnKickUser()->click();
    popover.btnBanUser()->click();
    popover.btnAction()->click();
    // The expected list holds only the three clicks, so this direct call must add no event of its
    // own.
    popover.onButtonUserAction(&popover);
    EXPECT_EQ(recorder->events,
              (QStringList{QStringLiteral("kick"), QStringLiteral("ban"), QStringLiteral("action")}));

    // Deletion is deferred, so the posted DeferredDelete events are run first. After that the
    // user-action row and the kick button read as null, while the action button still reaches the
    // delegate.
    popover.removeActionView();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(popover.viewUserAction(), nullptr);
    EXPECT_EQ(popover.btnKickUser(), nullptr);
    popover.btnAction()->click();
    EXPECT_EQ(recorder->events.last(), QStringLiteral("action"));

    // A delegate that has gone away hears nothing, and nothing fails.
    recorder.reset();
    popover.btnAction()->click();
    popover.starsSelectionChanged(4);
}

TEST(FriendCellTest, TilesOfFriendsAndUsers) {
    // Builds user 5, named "G_5", with the given online flag.
    auto account = [](int online) {
        auto user = std::make_shared<ChatUser>();
        user->id.set(5);
        user->name.set(QStringLiteral("G_5"));
        user->online.set(online);
        return user;
    };

    FriendCell tile(QStringLiteral("FriendCell"));
    // A null value turns the tile into the "Add Friends" entry, shown with the check image.
    tile.setValue(nullptr);
    EXPECT_EQ(tile.mTextName()->text(), QStringLiteral("Add Friends"));
    EXPECT_EQ(tile.mImagePicked()->imageName(), FriendCell::checkImage);

    // A friend who has not joined shows offline even when the user is online.
    auto notJoined = std::make_shared<ChatUserFriend>();
    notJoined->info.set(account(1));
    notJoined->mode.set(QStringLiteral("not-joined"));
    FriendCell friendTile(QStringLiteral("FriendCell"));
    friendTile.setValue(notJoined);
    EXPECT_EQ(friendTile.mImageStatus()->imageName(), QStringLiteral("icon_offline.png"));
    EXPECT_EQ(friendTile.mTextName()->text(), QStringLiteral("G_5"));
    // On a friend tile, selection switches the check image on and off.
    friendTile.setSelected(true);
    EXPECT_EQ(friendTile.mImagePicked()->imageName(), FriendCell::checkImage);
    friendTile.setSelected(false);
    EXPECT_EQ(friendTile.mImagePicked()->imageName(), QString());

    // A friend without an account and without a picture shows none.
    auto outsider = std::make_shared<ChatUserFriend>();
    outsider->name.set(QStringLiteral("Fb friend"));
    outsider->image_url.set(QString());
    FriendCell outsiderTile(QStringLiteral("FriendCell"));
    outsiderTile.setValue(outsider);
    EXPECT_EQ(outsiderTile.mTextName()->text(), QStringLiteral("Fb friend"));
    EXPECT_TRUE(outsiderTile.mImageFriend()->imageUrl().isEmpty());

    // A tile made with "ChatUserCell" shows the alias instead of the name. Selecting it leaves the
    // picked image empty, unlike a friend tile.
    FriendCell userTile(QStringLiteral("ChatUserCell"));
    const auto user = account(1);
    user->alias.set(QStringLiteral("Steve"));
    userTile.setUserValue(user);
    EXPECT_EQ(userTile.mTextName()->text(), QStringLiteral("Steve"));
    EXPECT_EQ(userTile.mImageStatus()->imageName(), QStringLiteral("icon_online.png"));
    userTile.setSelected(true);
    EXPECT_EQ(userTile.mImagePicked()->imageName(), QString());
}

TEST(UserTVCellTest, TheFirstRatingIsShownByItsKindsTextAndItsStatusOnTheButton) {
    // Caches one rating kind, id 2, whose six custom values are indexed 0 to 5. The cache is
    // emptied at the end of the test so later tests do not see it.
    CacheController::getInstance().setRatings(JsonMapper::recordsFromJson<ChatRatingMetaInfo>(
        QJsonDocument::fromJson(R"([{"id": 2, "title": "Builder", "max_value": 5,
                                    "custom_values": ["None", "Poor", "Fair", "Good", "Great", "Master"]}])")
            .array()));
    // For each case: the user as JSON, the expected stars label and the expected button text. User
    // 2 has 2 ratings totalling 7, an average of 3.5, and expects custom_values[3], "Good". User
    // 3's rating kind 9 is not cached, so it expects the plain "4" (4 / 1). A user with no ratings
    // expects "No Ratings". Status 1 expects "left", and both 0 and a missing status expect
    // "online".
    struct Case {
        const char* user;
        QString stars;
        QString status;
    } cases[] = {
        {R"({"id": 1, "name": "G_1", "status": 0})", QStringLiteral("No Ratings"), QStringLiteral("online")},
        {R"({"id": 2, "alias": "Steve", "status": 1,
             "ratings": [{"rating_id": 2, "ratings_count": 2, "rating_total_value": 7}]})",
         QStringLiteral("Good"), QStringLiteral("left")},
        {R"({"id": 3, "name": "G_3", "ratings": [{"rating_id": 9, "ratings_count": 1, "rating_total_value": 4}]})",
         QStringLiteral("4"), QStringLiteral("online")},
    };
    // One cell is reused for every case, so each setValue must overwrite everything the previous
    // user set.
    UserTVCell cell;
    for (const Case& each : cases) {
        SCOPED_TRACE(each.user);
        cell.setValue(JsonMapper::recordFromJson<ChatUser>(QJsonDocument::fromJson(each.user).object()));
        EXPECT_EQ(cell.lblStars()->text(), each.stars);
        EXPECT_EQ(cell.btnBanned()->text(), each.status);
    }
    // The name label comes from the last case, which shows that setValue replaced the earlier
    // users' names.
    EXPECT_EQ(cell.lblUserName()->text(), QStringLiteral("G_3"));
    CacheController::getInstance().setRatings({});
}
