/*
 * Tests the category screen and the room list against the devserver: loading categories into the
 * cache, listing one category's rooms or all rooms, searching and joining, switching category,
 * pull to refresh, failure alerts, and opening the form for a new room. The fixture signs in the
 * shared client and adds Alice as a host, whose rooms the tests list. showRooms sets a category,
 * or nullptr for all rooms, before the screen loads. topicsShown reads the topic label of each row
 * in section 0 of any table holding RoomTVCell rows, the search results table included.
 */
#include "screens/rooms/RoomListVC.h"

#include "ScreensFixture.h"
#include "app/AppDelegate.h"
#include "backend/CacheController.h"
#include "model/ChatRoom.h"
#include "model/ChatRoomCategory.h"
#include "platform/ui/ActionSheetStringPicker.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/RefreshControl.h"
#include "platform/ui/SearchBar.h"
#include "platform/ui/SearchDisplayController.h"
#include "platform/ui/TableView.h"
#include "screens/lobby/ChatVC.h"
#include "screens/rooms/RoomCategoryTVCell.h"
#include "screens/rooms/RoomCategoryVC.h"
#include "screens/rooms/RoomEditVC.h"
#include "screens/rooms/RoomTVCell.h"

#include <QLabel>
#include <QPushButton>

namespace {

platform::Screen* topScreen(platform::NavigationController* navigation) {
    return navigation->topScreen();
}

} // namespace

// me is the signed-in user's id; alice is the host of every room made here.
class RoomListVCTest : public ScreensFixture {
protected:
    void SetUp() override {
        ScreensFixture::SetUp();
        me = signInSharedClient();
        alice = addHost(QStringLiteral("Alice"));
    }

    // The category is handed to setValue through show's callback. nullptr means every category,
    // which the list request sends as an empty cat_id and the button shows as "All".
    RoomListVC* showRooms(std::shared_ptr<ChatRoomCategory> category) {
        RoomListVC* rooms = show<RoomListVC>(QStringLiteral("RoomListVC"),
                                             [&](RoomListVC& screen) { screen.setValue(category); });
        waitUntilLoaded(rooms);
        return rooms;
    }

    // A bare category with only an id and a title, built without the cache. Id 11 is used where no
    // room exists.
    static std::shared_ptr<ChatRoomCategory> category(int id, const QString& title) {
        auto category = std::make_shared<ChatRoomCategory>();
        category->id.set(id);
        category->title.set(title);
        return category;
    }

    // Each cell is cast to RoomTVCell unchecked, so the table must hold only room rows. An empty
    // table gives an empty list.
    static QStringList topicsShown(platform::TableView* table) {
        QStringList topics;
        for (int row = 0; row < table->numberOfRows(0); ++row) {
            topics.append(static_cast<RoomTVCell*>(table->cellForRow({0, row}))->lblTopic()->text());
        }
        return topics;
    }

    int me = 0;
    int alice = 0;
};

// The category screen sends one list request with parent 0. The Servers row counts 1 room because
// only Castle is in category 1. The screen's categories and the cache hold the same list.
TEST_F(RoomListVCTest, CategoriesLoadIntoTheCacheAndATapListsThatCategorysRooms) {
    addRoom(alice, 1, "Castle", 4);
    addRoom(alice, 3, "Talk", 4);
    auto* categories = show<RoomCategoryVC>(QStringLiteral("RoomCategoryVC"));
    waitUntilLoaded(categories);

    ASSERT_EQ(requestsFor("list").size(), 1u);
    EXPECT_EQ(server->requests().back().fields.at("parent"), "0");
    platform::TableView* table = categories->tvCategories();
    ASSERT_EQ(table->numberOfRows(0), 3);
    auto* first = static_cast<RoomCategoryTVCell*>(table->cellForRow({0, 0}));
    EXPECT_EQ(first->lblTitle()->text(), QStringLiteral("Servers"));
    EXPECT_EQ(first->lblDescription()->text(), QStringLiteral("Worlds hosted by players"));
    EXPECT_EQ(first->lblRoomCount()->text(), QStringLiteral("1"));
    EXPECT_EQ(navigation->navigationBar()->titleLabel()->text(), QStringLiteral("Categories"));
    expectClearOfEdges(first, {first->lblTitle(), first->lblDescription(), first->lblRoomCount()});
    EXPECT_EQ(CacheController::getInstance().categories(), categories->categories());

    // Tapping row 0 pushes a room list for Servers, which requests cat_id 1 and so shows Castle
    // but not Talk.
    table->selectRow({0, 0});
    auto* rooms = qobject_cast<RoomListVC*>(topScreen(navigation));
    ASSERT_NE(rooms, nullptr);
    waitUntilLoaded(rooms);
    EXPECT_EQ(rooms->currentCategory(), categories->categories().first());
    EXPECT_EQ(rooms->btnCategory()->text(), QStringLiteral("Servers [tap to change]"));
    EXPECT_EQ(requestsFor("list").back().fields.at("cat_id"), "1");
    EXPECT_EQ(topicsShown(rooms->tvRooms()), QStringList{QStringLiteral("Castle")});
}

// Users read as joined over slots, e.g. "0/4" for Castle's 4 slots with nobody in. The voice icon
// shows only for Castle, the room made with the extra true.
TEST_F(RoomListVCTest, WithoutACategoryListsEveryRoomWithItsHostAndPlaces) {
    addRoom(alice, 1, "Castle", 4, true);
    addRoom(alice, 3, "Talk", 6);
    RoomListVC* rooms = showRooms(nullptr);

    const devserver::ApiRequest request = requestsFor("list").back();
    EXPECT_EQ(request.fields.at("cat_id"), "");
    EXPECT_EQ(request.fields.at("chat_type"), "0");
    EXPECT_EQ(request.fields.at("privacy"), "0");
    EXPECT_EQ(rooms->btnCategory()->text(), QStringLiteral("All [tap to change]"));
    ASSERT_EQ(topicsShown(rooms->tvRooms()), (QStringList{QStringLiteral("Castle"), QStringLiteral("Talk")}));
    auto* castle = static_cast<RoomTVCell*>(rooms->tvRooms()->cellForRow({0, 0}));
    EXPECT_EQ(castle->lblHost()->text(), QStringLiteral("hosted by Alice"));
    EXPECT_EQ(castle->lblFriends()->text(), QStringLiteral("0"));
    EXPECT_EQ(castle->lblUsers()->text(), QStringLiteral("0/4"));
    EXPECT_FALSE(castle->imgVoice()->isHidden());
    auto* talk = static_cast<RoomTVCell*>(rooms->tvRooms()->cellForRow({0, 1}));
    EXPECT_EQ(talk->lblUsers()->text(), QStringLiteral("0/6"));
    EXPECT_TRUE(talk->imgVoice()->isHidden());
    expectClearOfEdges(castle, {castle->lblTopic(), castle->imgVoice(), castle->lblHost(),
                                castle->lblFriends(), castle->lblUsers()});
    EXPECT_TRUE(alerts().isEmpty());
}

TEST_F(RoomListVCTest, AnEmptyCategoryShowsAnEmptyTable) {
    RoomListVC* rooms = showRooms(category(11, QStringLiteral("Survival")));
    EXPECT_EQ(rooms->tvRooms()->numberOfRows(0), 0);
    EXPECT_EQ(rooms->btnCategory()->text(), QStringLiteral("Survival [tap to change]"));
    EXPECT_TRUE(alerts().isEmpty());
}

// The filter "ab" keeps Lab, ABBA fans and The abbey but not Big room, so it matches inside topics
// regardless of case and keeps the list's order.
TEST_F(RoomListVCTest, SearchKeepsTopicsInAnyCaseAndATapJoinsTheFilteredRoom) {
    addRoom(alice, 3, "Big room", 4);
    addRoom(alice, 3, "Lab", 4);
    addRoom(alice, 3, "ABBA fans", 4);
    const int abbey = addRoom(alice, 3, "The abbey", 4);
    RoomListVC* rooms = showRooms(nullptr);
    ASSERT_EQ(rooms->tvRooms()->numberOfRows(0), 4);

    rooms->searchDisplayController()->searchBar()->setText(QStringLiteral("ab"));
    platform::TableView* results = rooms->searchDisplayController()->searchResultsTableView();
    EXPECT_TRUE(rooms->searchDisplayController()->isActive());
    EXPECT_EQ(topicsShown(results),
              (QStringList{QStringLiteral("Lab"), QStringLiteral("ABBA fans"), QStringLiteral("The abbey")}));

    // Row 2 of the filtered results is The abbey, so the join request carries its id, a ChatVC is
    // pushed, and the delegate's current room is The abbey.
    results->selectRow({0, 2});
    waitFor([&] { return topScreen(navigation) != rooms; });
    EXPECT_EQ(requestsFor("join").back().fields.at("chat_id"), std::to_string(abbey));
    EXPECT_NE(qobject_cast<ChatVC*>(topScreen(navigation)), nullptr);
    ASSERT_TRUE(delegate->currentChatRoom());
    EXPECT_EQ(delegate->currentChatRoom()->id().toInt(), abbey);
    waitUntilLoaded(rooms);
}

TEST_F(RoomListVCTest, TheSwitcherPicksAnotherCategoryAndCancellingKeepsTheList) {
    // Showing the category screen first fills the cache from the backend: Servers, PocketMine,
    // Chats. cached.at(1) is therefore PocketMine, which is why the switcher opens on row 1.
    auto* categories = show<RoomCategoryVC>(QStringLiteral("RoomCategoryVC"));
    waitUntilLoaded(categories);
    addRoom(alice, 3, "Talk", 4);
    const auto cached = CacheController::getInstance().categories();
    RoomListVC* rooms = showRooms(cached.at(1));
    const size_t listsBefore = requestsFor("list").size();

    rooms->btnCategory()->click();
    auto pickers = platform::ActionSheetStringPicker::presentedIn(window.get());
    ASSERT_EQ(pickers.size(), 1);
    EXPECT_EQ(pickers[0]->title(), QStringLiteral("Select a Category"));
    EXPECT_EQ(pickers[0]->rows(), (QStringList{QStringLiteral("Servers"), QStringLiteral("PocketMine"),
                                               QStringLiteral("Chats")}));
    EXPECT_EQ(pickers[0]->selectedIndex(), 1);
    // Cancelling sends no list request and keeps the category. Choosing row 2 (Chats) reloads with
    // cat_id 3, which shows Talk.
    pickers[0]->cancel();
    QTest::qWait(0);
    EXPECT_EQ(requestsFor("list").size(), listsBefore);
    EXPECT_EQ(rooms->currentCategory(), cached.at(1));

    rooms->btnCategory()->click();
    pickers = platform::ActionSheetStringPicker::presentedIn(window.get());
    ASSERT_EQ(pickers.size(), 1);
    pickers[0]->selectRow(2);
    pickers[0]->done();
    waitUntilLoaded(rooms);
    EXPECT_EQ(requestsFor("list").back().fields.at("cat_id"), "3");
    EXPECT_EQ(rooms->btnCategory()->text(), QStringLiteral("Chats [tap to change]"));
    EXPECT_EQ(topicsShown(rooms->tvRooms()), QStringList{QStringLiteral("Talk")});
}

TEST_F(RoomListVCTest, PullToRefreshReloadsAndEndsAtOnce) {
    RoomListVC* rooms = showRooms(nullptr);
    ASSERT_EQ(rooms->tvRooms()->numberOfRows(0), 0);
    addRoom(alice, 3, "Fresh", 4);

    // A wheel turn up at the top of the list pulls it down.
    QWheelEvent wheel(QPointF(10, 10), QPointF(10, 10), QPoint(), QPoint(0, 120), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(rooms->tvRooms()->viewport(), &wheel);
    EXPECT_FALSE(rooms->refreshControl()->isRefreshing());
    waitUntilLoaded(rooms);
    EXPECT_EQ(topicsShown(rooms->tvRooms()), QStringList{QStringLiteral("Fresh")});
}

TEST_F(RoomListVCTest, FailuresShowTheirAlertAndKeepTheScreen) {
    addRoom(alice, 3, "Talk", 4);
    RoomListVC* rooms = showRooms(nullptr);

    // A canned failure answers every later chats.php call. A refused list alerts under the title
    // "Error" with the backend's text, and the old rows stay in place.
    server->setCannedReply("/chatserver/apis/chats.php", 200,
                           R"({"success": false, "data": null, "error": "List refused"})");
    rooms->openCategory(nullptr);
    platform::Alert* alert = waitForAlert();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->title(), QStringLiteral("Error"));
    EXPECT_EQ(alert->message(), QStringLiteral("List refused"));
    EXPECT_EQ(alert->buttonTitles(), QStringList{QStringLiteral("OK")});
    alert->tapButton(QStringLiteral("OK"));
    waitUntilLoaded(rooms);
    EXPECT_EQ(topicsShown(rooms->tvRooms()), QStringList{QStringLiteral("Talk")});

    server->setCannedReply("/chatserver/apis/chats.php", 200,
                           R"({"success": false, "data": null, "error": "Room is full"})");
    // A refused join alerts under the title "ERROR" instead, and the list stays on top with no
    // chat screen pushed.
    rooms->tvRooms()->selectRow({0, 0});
    alert = waitForAlert();
    ASSERT_NE(alert, nullptr);
    EXPECT_EQ(alert->title(), QStringLiteral("ERROR"));
    EXPECT_EQ(alert->message(), QStringLiteral("Room is full"));
    waitUntilLoaded(rooms);
    EXPECT_EQ(topScreen(navigation), rooms);
}

// The form takes the list's current category, and with no room it is in create mode.
TEST_F(RoomListVCTest, ThePlusButtonOpensTheRoomFormForANewRoomInTheCurrentCategory) {
    RoomListVC* rooms = showRooms(category(3, QStringLiteral("Chats")));
    rooms->barBtnNewRoom()->click();
    auto* form = qobject_cast<RoomEditVC*>(topScreen(navigation));
    ASSERT_NE(form, nullptr);
    EXPECT_EQ(form->currentCategory(), rooms->currentCategory());
    EXPECT_EQ(form->currentRoom(), nullptr);
    EXPECT_EQ(form->btnSelCategory()->text(), QStringLiteral("Chats [tap to change]"));
}
