/*
 * Exercises the table, tab, remote image and refresh widgets with real events. A small data source
 * of text sections feeds a TableView through reusable TextCell objects, and the layout is checked
 * in pixels. A TabBarController holding a plain screen and a NavigationController is checked for
 * which screen has appeared. A RemoteImageView loads a PNG from a local picture server. A fixture
 * with a shown two-row table drives a RefreshControl by mouse drags and by wheel events whose
 * timing is set by hand.
 */
#include "platform/ui/MainWindow.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/RefreshControl.h"
#include "platform/ui/RemoteImageView.h"
#include "platform/ui/TabBarController.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "support/PictureServer.h"

#include <QApplication>
#include <QBuffer>
#include <QLabel>
#include <QTabBar>
#include <QTest>
#include <QWindow>
#include <gtest/gtest.h>

using namespace platform;

namespace {

// Cell whose reuses counter shows how often the table handed it back through prepareForReuse.
class TextCell : public TableViewCell {
public:
    TextCell() : label(new QLabel(this)) {}
    void prepareForReuse() override { ++reuses; }
    QLabel* label;
    int reuses = 0;
};

// Two sections of texts; the second has a titled header; rows say how tall they are by their text length.
class Texts : public TableViewDataSource {
public:
    QList<QStringList> sections;
    QList<IndexPath> selected;

    int numberOfSections(TableView&) override { return int(sections.size()); }
    int numberOfRows(TableView&, int section) override { return int(sections[section].size()); }
    TableViewCell* cellForRow(TableView& table, const IndexPath& indexPath) override {
        auto* cell = static_cast<TextCell*>(table.dequeueReusableCell("Text"));
        cell->label->setText(sections[indexPath.section][indexPath.row]);
        return cell;
    }
    int heightForRow(TableView&, const IndexPath& indexPath) override {
        // Ten pixels per character with a floor of 70: "a" gives max(70, 10) = 70, and the
        // 26-character line gives 260.
        return std::max(70, int(sections[indexPath.section][indexPath.row].size()) * 10);
    }
    int heightForHeader(TableView&, int section) override { return section == 1 ? 45 : 0; }
    QString titleForHeader(TableView&, int section) override { return section == 1 ? "Chat" : QString(); }
    void didSelectRow(TableView&, const IndexPath& indexPath) override { selected.append(indexPath); }
};

TEST(TableViewTest, FillsSectionsFromTheDataSourceAndReusesCells) {
    TableView table;
    table.resize(320, 200);
    table.show();
    table.registerCell("Text", [] { return new TextCell; });
    // An identifier never registered gives no cell.
    EXPECT_EQ(table.dequeueReusableCell("Unknown"), nullptr);
    Texts texts;
    texts.sections = {{"a", "b"}, {"a much longer line of text"}};
    table.setDataSource(&texts);
    table.reloadData();

    EXPECT_EQ(table.numberOfSections(), 2);
    EXPECT_EQ(table.numberOfRows(0), 2);
    auto* first = static_cast<TextCell*>(table.cellForRow({0, 0}));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->label->text(), "a");
    EXPECT_EQ(first->height(), 70) << "rows never go below the data source's height";
    auto* header = qobject_cast<QLabel*>(table.headerForSection(1));
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->text(), "Chat");
    // Section 0's two rows take 70 + 70 = 140, so the 45-pixel header starts at 140 and the next
    // row at 140 + 45 = 185.
    EXPECT_EQ(header->y(), 140);
    EXPECT_EQ(table.cellForRow({1, 0})->y(), 185);
    EXPECT_EQ(table.contentHeight(), 70 + 70 + 45 + 260);

    table.scrollToBottom(false);
    // At the bottom, the offset is everything past the visible part: 445 minus the viewport's
    // height.
    EXPECT_EQ(table.contentOffset(), table.contentHeight() - table.viewport()->height());

    QTest::mouseClick(table.cellForRow({1, 0}), Qt::LeftButton);
    table.selectRow({0, 1});
    // Row 5 of section 0 does not exist, so only the click and the {0, 1} selection reach the data
    // source.
    table.selectRow({0, 5});
    EXPECT_EQ(texts.selected, (QList<IndexPath>{{1, 0}, {0, 1}}));

    texts.sections = {{"c"}};
    table.reloadData();
    auto* reused = static_cast<TextCell*>(table.cellForRow({0, 0}));
    EXPECT_EQ(reused->label->text(), "c");
    EXPECT_EQ(reused->reuses, 1) << "a cell of the last load came back";
    // With a single section now, section 1 has no header.
    EXPECT_EQ(table.headerForSection(1), nullptr);
}

TEST(TabBarControllerTest, TheSelectedScreenFollowsTheContainerAndMayHideTheBar) {
    MainWindow window;
    auto* tabs = new TabBarController;
    auto* friends = new Screen;
    friends->setTitle("Friends");
    auto* rooms = new Screen;
    rooms->setTitle("Rooms");
    // The stack's tab takes its text from its root screen, as the Rooms check below shows.
    auto* stack = new NavigationController(rooms);
    tabs->setScreens({friends, stack});
    window.setRootScreen(tabs);
    // Only the selected tab's screen counts as appeared; the screen inside the stack starts
    // disappeared.
    EXPECT_EQ(friends->appearance(), Screen::Appearance::Appeared);
    EXPECT_EQ(rooms->appearance(), Screen::Appearance::Disappeared);
    EXPECT_EQ(tabs->tabBar()->tabText(1), "Rooms");

    tabs->tabBar()->setCurrentIndex(1);
    EXPECT_EQ(tabs->selectedIndex(), 1);
    EXPECT_EQ(friends->appearance(), Screen::Appearance::Disappeared);
    EXPECT_EQ(rooms->appearance(), Screen::Appearance::Appeared);

    // The tab controller is found from a screen nested inside the navigation stack.
    EXPECT_EQ(tabBarControllerOf(rooms), tabs);
    tabBarControllerOf(rooms)->setTabBarHidden(true);
    EXPECT_TRUE(tabs->isTabBarHidden());
}

TEST(RemoteImageViewTest, ShowsThePlaceholderUntilThePictureArrives) {
    // An 8×8 red image, encoded as PNG into memory, is what the local server returns.
    QImage red(8, 8, QImage::Format_RGB32);
    red.fill(Qt::red);
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    red.save(&buffer, "PNG");
    testsupport::PictureServer server(png);

    RemoteImageView view;
    view.resize(35, 35);
    view.setCornerRadius(17.5);
    view.setBorder(1, QColor(62, 42, 32));
    const QUrl url(server.url("/u/7.png"));
    view.setImageUrl(url, "icon_user.jpeg");
    EXPECT_TRUE(view.showsPlaceholder());
    // The placeholder goes once the download finishes; qWaitFor uses its default timeout here.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !view.showsPlaceholder(); }));

    RemoteImageView again;
    again.setImageUrl(url, "icon_user.jpeg");
    EXPECT_FALSE(again.showsPlaceholder()) << "a loaded picture comes from the cache";

    RemoteImageView broken;
    // Nothing answers on port 1 here, so this load fails; the longer wait allows for a slow
    // failure.
    broken.setImageUrl(QUrl("http://127.0.0.1:1/none.png"), "icon_user.jpeg");
    EXPECT_TRUE(broken.isLoading());
    ASSERT_TRUE(QTest::qWaitFor([&] { return !broken.isLoading(); }, 15000));
    EXPECT_TRUE(broken.showsPlaceholder()) << "a failed load keeps the placeholder";
}

} // namespace

namespace {

// A shown table of two rows with a refresh strip.
class RefreshControlTest : public ::testing::Test {
protected:
    void SetUp() override {
        table.resize(320, 300);
        table.show();
        // Waiting for exposure makes sure the window is mapped before events are sent to it.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&table));
        table.registerCell("Text", [] { return new TextCell; });
        texts.sections = {{"a", "b"}};
        table.setDataSource(&texts);
        table.reloadData();
        control = new RefreshControl;
        table.setRefreshControl(control);
    }

    TableView table;
    Texts texts;
    RefreshControl* control = nullptr;
};

TEST_F(RefreshControlTest, PullingDownAtTheTopAsksForARefreshOnce) {
    int requests = 0;
    QObject::connect(control, &RefreshControl::refreshRequested, [&] { ++requests; });

    const auto pull = [&](int distance) {
        QWidget* viewport = table.viewport();
        QTest::mousePress(viewport, Qt::LeftButton, {}, QPoint(100, 100));
        // The move is built by hand so that it carries the held left button, as a drag does.
        QMouseEvent move(QEvent::MouseMove, QPointF(100, 100 + distance),
                         viewport->mapToGlobal(QPointF(100, 100 + distance)), Qt::NoButton, Qt::LeftButton,
                         Qt::NoModifier);
        QApplication::sendEvent(viewport, &move);
        QTest::mouseRelease(viewport, Qt::LeftButton, {}, QPoint(100, 100 + distance));
    };
    // Half the pull distance stays below the threshold; the full distance reaches it.
    pull(RefreshControl::kPullDistance / 2);
    EXPECT_EQ(requests, 0) << "a short pull does nothing";
    pull(RefreshControl::kPullDistance);
    EXPECT_EQ(requests, 1);
    EXPECT_TRUE(control->isRefreshing());
    EXPECT_TRUE(control->isVisibleTo(&table));
    EXPECT_EQ(table.cellForRow({0, 0})->y(), RefreshControl::kHeight) << "the strip shows above the rows";
    pull(RefreshControl::kPullDistance);
    EXPECT_EQ(requests, 1) << "no second request while refreshing";
    EXPECT_TRUE(texts.selected.isEmpty()) << "a pull is not a tap";

    control->endRefreshing();
    EXPECT_FALSE(control->isVisibleTo(&table));
    // Once the refresh ends, the strip hides and rows move back from kHeight to the top.
    EXPECT_EQ(table.cellForRow({0, 0})->y(), 0);
    // An upward angle delta of 120 at the top of the table counts as a pull.
    QWheelEvent wheel(QPointF(100, 100), table.viewport()->mapToGlobal(QPointF(100, 100)), QPoint(),
                      QPoint(0, 120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(table.viewport(), &wheel);
    EXPECT_EQ(requests, 2) << "a wheel turned up at the top pulls too";
}

// A failed load ends its refresh at once. The table follows the user's pull through the window as the window
// system delivers it: however many moves a drag has, and however many events a wheel turn has, each starts
// one refresh.
TEST_F(RefreshControlTest, OneDragOrOneWheelTurnStartsOneRefreshThoughEachEndsAtOnce) {
    int requests = 0;
    // Ending the refresh inside the handler leaves the control idle at once. Only the table's
    // tracking of the gesture can then hold one drag or one turn to one request.
    QObject::connect(control, &RefreshControl::refreshRequested, [&] {
        ++requests;
        control->endRefreshing();
    });

    // Events go through the table's window, so they take the same route as those the window system
    // delivers.
    QWindow* window = table.windowHandle();
    // The start point is 20 pixels into the viewport, mapped to the table's own coordinates, which
    // the window handle uses.
    const QPoint start = table.viewport()->mapTo(&table, QPoint(100, 20));
    const auto drag = [&] {
        QTest::mousePress(window, Qt::LeftButton, {}, start);
        // Forty moves of 5 pixels, down to 200, make up one drag.
        for (int y = 5; y <= 200; y += 5) {
            QTest::mouseMove(window, start + QPoint(0, y));
        }
        QTest::mouseRelease(window, Qt::LeftButton, {}, start + QPoint(0, 200));
    };
    drag();
    EXPECT_EQ(requests, 1) << "one drag";
    drag();
    EXPECT_EQ(requests, 2) << "the next drag";
    EXPECT_TRUE(texts.selected.isEmpty()) << "a pull is not a tap";

    // A mouse wheel's notches come without phases, a few milliseconds apart; a touchpad says where its
    // scroll begins and ends.
    quint64 now = 100000;
    // Each event gets a hand-set timestamp advanced by after, so the gaps between notches are
    // exact.
    const auto wheel = [&](Qt::ScrollPhase phase, quint64 after) {
        now += after;
        QWheelEvent event(QPointF(start), table.mapToGlobal(QPointF(start)), QPoint(), QPoint(0, 120),
                          Qt::NoButton, Qt::NoModifier, phase, false);
        event.setTimestamp(now);
        QApplication::sendEvent(table.viewport(), &event);
    };
    const auto spin = [&](quint64 pauseBefore) {
        wheel(Qt::NoScrollPhase, pauseBefore);
        for (int notch = 0; notch < 5; ++notch) {
            wheel(Qt::NoScrollPhase, 30);
        }
    };
    // After a pause of 10000, six notches 30 apart count as one turn. The next spin waits just
    // past kWheelTurnGapMs, so it starts another.
    spin(10000);
    EXPECT_EQ(requests, 3) << "one turn of a mouse wheel";
    spin(RefreshControl::kWheelTurnGapMs + 1);
    EXPECT_EQ(requests, 4) << "a turn after a pause";
    // A touchpad scroll of begin, five updates and end is one pull, however short its gaps.
    wheel(Qt::ScrollBegin, 1000);
    for (int step = 0; step < 5; ++step) {
        wheel(Qt::ScrollUpdate, 10);
    }
    wheel(Qt::ScrollEnd, 10);
    EXPECT_EQ(requests, 5) << "one touchpad scroll";
    // A ScrollBegin starts a new pull even 10 after the last end, far sooner than a mouse wheel's
    // gap allows.
    wheel(Qt::ScrollBegin, 10);
    EXPECT_EQ(requests, 6) << "a touchpad scroll begun at once after the last";
}

} // namespace
