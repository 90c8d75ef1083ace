/*
 * Tests PopoverVC on its own: SetUp makes a fresh popover per test, sized with the user-action
 * row, and shows it, so grabbed pixels reflect what it paints. The first test drives the setters
 * for background, button titles and rating. The others attach RecordingDelegate and compare its
 * log of callbacks.
 */
#include "screens/social/PopoverVC.h"

#include "platform/ui/StarRatingView.h"

#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

namespace {

// The presenting screen's side: what the popover reported, in order.
class RecordingDelegate : public QObject, public PopoverVCDelegate {
public:
    // Each callback appends one string, so order and count are compared as a list.
    void onRatingSet(int rating) override { calls.append(QStringLiteral("rating %1").arg(rating)); }
    void onKickUser() override { calls.append(QStringLiteral("kick")); }
    void onBanUser() override { calls.append(QStringLiteral("ban")); }
    void onAction() override { calls.append(QStringLiteral("action")); }

    QStringList calls;
};

class PopoverVCTest : public ::testing::Test {
protected:
    void SetUp() override {
        popover = std::make_unique<PopoverVC>();
        popover->resize(PopoverVC::kWidth, PopoverVC::kHeightWithUserActions);
        popover->show();
    }

    // The colour the popover paints near its top-left corner.
    QColor background() const { return popover->grab().toImage().pixelColor(2, 2); }

    // A point of the star control over the middle of that star.
    QPoint overStar(int star) const {
        // Scans from the left for the first x where both x and x + 4 give that star's rating, then
        // returns a point 2 pixels in: if star 3 begins at x = 60, the point is (62, half the
        // height). With no match the point is (0, 0).
        platform::StarRatingView* stars = popover->starRating();
        for (int x = 0; x < stars->width(); ++x) {
            if (stars->ratingAt(x) == static_cast<float>(star) &&
                stars->ratingAt(x + 4) == static_cast<float>(star))
                return QPoint(x + 2, stars->height() / 2);
        }
        return {};
    }

    std::unique_ptr<PopoverVC> popover;
};

TEST_F(PopoverVCTest, OnlyTheKnownBackgroundsAndTitlesChangeTheScene) {
    const QColor initial = background();
    // 2 and -1 match neither known background, so the painted colour stays.
    for (int unknown : {2, -1}) {
        popover->setBackground(unknown);
        EXPECT_EQ(background(), initial) << unknown;
    }
    popover->setBackground(0);
    EXPECT_EQ(background(), QColor(60, 108, 32));
    popover->setBackground(1);
    EXPECT_EQ(background(), QColor(62, 42, 30));

    // Title 2 is unknown too, so the text stays as loaded.
    const QString storyboardTitle = popover->btnAction()->text();
    popover->setActionButtonTitle(2);
    EXPECT_EQ(popover->btnAction()->text(), storyboardTitle);
    popover->setActionButtonTitle(1);
    EXPECT_EQ(popover->btnAction()->text(), QStringLiteral("Remove"));
    popover->setActionButtonTitle(0);
    EXPECT_EQ(popover->btnAction()->text(), QStringLiteral("Add as friend"));
    popover->setBanButtonTitle(true);
    EXPECT_EQ(popover->btnBanUser()->text(), QStringLiteral("Unban User"));
    popover->setBanButtonTitle(false);
    EXPECT_EQ(popover->btnBanUser()->text(), QStringLiteral("Ban User"));

    // The popover starts at 2.5 stars.
    EXPECT_EQ(popover->starRating()->rating(), 2.5f);
    popover->setRating(0);
    EXPECT_EQ(popover->starRating()->rating(), 0.0f);
}

// Stars report on lifting the finger only, in whole stars; the buttons report their own callbacks, the
// action button also once the kick and ban row is gone.
TEST_F(PopoverVCTest, TheDelegateHearsTheLiftedStarsAndEachButton) {
    RecordingDelegate delegate;
    popover->setDelegate(&delegate);
    platform::StarRatingView* stars = popover->starRating();

    // Pressing and moving across stars reports nothing; only the release over star 3 reports,
    // once.
    QTest::mousePress(stars, Qt::LeftButton, {}, overStar(1));
    QTest::mouseMove(stars, overStar(4));
    EXPECT_TRUE(delegate.calls.isEmpty());
    QTest::mouseRelease(stars, Qt::LeftButton, {}, overStar(3));
    EXPECT_EQ(delegate.calls, QStringList{"rating 3"});

    popover->btnKickUser()->click();
    popover->btnBanUser()->click();
    popover->btnAction()->click();
    // Called with the stars as sender, which is none of the buttons, this adds nothing: four
    // entries for three clicks and the rating.
    popover->onButtonUserAction(stars);
    EXPECT_EQ(delegate.calls, (QStringList{"rating 3", "kick", "ban", "action"}));

    popover->removeActionView();
    // Lets the event loop run, so the removed views are deleted and their getters return null.
    QTest::qWait(0);
    EXPECT_EQ(popover->viewUserAction(), nullptr);
    EXPECT_EQ(popover->btnKickUser(), nullptr);
    EXPECT_EQ(popover->btnBanUser(), nullptr);
    // The action button still reports without the row, making a fifth entry.
    popover->btnAction()->click();
    EXPECT_EQ(delegate.calls.last(), QStringLiteral("action"));
    EXPECT_EQ(delegate.calls.size(), 5);
}

TEST_F(PopoverVCTest, ADelegateThatWentAwayHearsNothing) {
    auto delegate = std::make_unique<RecordingDelegate>();
    popover->setDelegate(delegate.get());
    // The delegate is destroyed before any event; reaching SUCCEED without a crash is the pass.
    delegate.reset();
    popover->btnAction()->click();
    popover->starsSelectionChanged(4.0f);
    popover->btnKickUser()->click();
    SUCCEED();
}

} // namespace
