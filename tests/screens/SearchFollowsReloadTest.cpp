// The room lists with a search by topic: a reload of the list while a search is on shows the results of the
// list as it is now, and a tap on a result joins a room of that list.

#include "LazyListMoves.h"
#include "OwnAccountSession.h"
#include "ScreensFixture.h"
#include "platform/ui/SearchBar.h"
#include "platform/ui/SearchDisplayController.h"
#include "platform/ui/TableView.h"
#include "screens/common/ChatTVCell.h"
#include "screens/rooms/RoomTVCell.h"
#include "screens/servers/JoinServersVC.h"
#include "screens/servers/ServerTVCell.h"

#include <QLabel>
#include <ostream>

namespace {

struct SearchedList {
    const char* identifier;
    int category;            // of the rooms it lists
    const char* joinRequest; // the operation a tap asks the backend for
    std::function<void(platform::Screen&)> prepare;
    // What a row shows: its topic and its count of places.
    std::function<QString(platform::TableViewCell*)> row;
};

// Names the list in the test's name and messages.
void PrintTo(const SearchedList& list, std::ostream* out) {
    *out << list.identifier;
}

// A row's topic and count label, as "topic count".
template <typename Cell>
std::function<QString(platform::TableViewCell*)> rowOf(QLabel* (Cell::*topic)() const) {
    return [topic](platform::TableViewCell* cell) {
        auto* shown = static_cast<Cell*>(cell);
        return (shown->*topic)()->text() + QLatin1Char(' ') + shown->lblUsers()->text();
    };
}

class SearchFollowsReloadTest : public ScreensFixture, public ::testing::WithParamInterface<SearchedList> {
protected:
    void SetUp() override {
        ScreensFixture::SetUp();
        session = std::make_unique<OwnAccountSession>(keychainStore);
        session->signUp(freshName());
    }

    void TearDown() override {
        ScreensFixture::TearDown();
        session.reset();
    }

    // The rows a table shows.
    QStringList rowsShown(platform::TableView* table) const {
        QStringList rows;
        for (int row = 0; row < table->numberOfRows(0); ++row) {
            rows.append(GetParam().row(table->cellForRow({0, row})));
        }
        return rows;
    }

    // Loads the list again as a user does: a pull on a table with a refresh strip, else a return to the
    // screen.
    void reload(platform::Screen* screen, platform::TableView* table) {
        if (table->refreshControl()) {
            lazylist::pullDown(table);
        } else {
            navigation->pushScreen(new platform::Screen, false);
            navigation->popScreen(false);
        }
        waitUntilLoaded(screen);
    }

    // The room's count of places as the backend gives it now.
    QString placesOf(int room) const {
        const nlohmann::json shown = server->rooms().room(room);
        return QStringLiteral("%1/%2")
            .arg(shown.at("slots_filled").get<int>())
            .arg(shown.at("slots").get<int>());
    }

    std::unique_ptr<OwnAccountSession> session;
};

TEST_P(SearchFollowsReloadTest, AReloadDuringASearchShowsAndJoinsOnlyTheRoomsListedNow) {
    const SearchedList& list = GetParam();
    const int alice = addHost(QStringLiteral("Alice"));
    const int bob = addHost(QStringLiteral("Bob"));
    const int farm = addRoom(alice, list.category, "Redstone farm", 4);
    const int river = addRoom(bob, list.category, "Red river", 4);
    addRoom(bob, list.category, "Sky castle", 4);
    auto* screen = show<platform::Screen>(QLatin1String(list.identifier), list.prepare);
    waitUntilLoaded(screen);
    auto* table = screen->findChild<platform::TableView*>();
    ASSERT_NE(table, nullptr);
    // The results lie over the list in a table of their own, or take the list's place in its table.
    auto* display = screen->findChild<platform::SearchDisplayController*>();
    platform::TableView* results = display ? display->searchResultsTableView() : table;

    screen->findChild<platform::SearchBar*>()->setText(QStringLiteral("red"));
    EXPECT_EQ(rowsShown(results), (QStringList{QStringLiteral("Redstone farm ") + placesOf(farm),
                                               QStringLiteral("Red river ") + placesOf(river)}));

    // Alice takes her farm away and a player joins Bob's river; then the list is loaded again.
    server->rooms().remove(alice, farm);
    rooms.erase(std::find(rooms.begin(), rooms.end(), std::make_pair(alice, farm)));
    server->rooms().join(addHost(QStringLiteral("Carol")), river, {});
    reload(screen, table);
    ASSERT_EQ(rowsShown(results), QStringList{QStringLiteral("Red river ") + placesOf(river)});

    const std::size_t joins = requestsFor(list.joinRequest).size();
    results->selectRow({0, 0});
    waitFor([&] { return requestsFor(list.joinRequest).size() == joins + 1; });
    EXPECT_EQ(requestsFor(list.joinRequest).back().fields.at("chat_id"), std::to_string(river));
    waitUntilLoaded(screen);
}

INSTANTIATE_TEST_SUITE_P(
    , SearchFollowsReloadTest,
    ::testing::Values(SearchedList{"JoinServersVC", 1, "joinHub",
                                   [](platform::Screen& screen) {
                                       static_cast<JoinServersVC&>(screen).setServerType(
                                           JoinServersVC::userServer);
                                   },
                                   rowOf(&ServerTVCell::txtTitle)},
                      SearchedList{"JoinRoomsVC", 3, "join", {}, rowOf(&ChatTVCell::txtTitle)},
                      SearchedList{"RoomListVC", 3, "join", {}, rowOf(&RoomTVCell::lblTopic)}),
    [](const ::testing::TestParamInfo<SearchedList>& info) { return std::string(info.param.identifier); });

} // namespace
