#include "FriendsFixture.h"
#include "LazyListMoves.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/TableView.h"
#include "screens/servers/JoinServersVC.h"

#include <functional>

// Every list and grid screen that loads its list from the backend, walked through a shorter reply, a failed
// load, and the moves that make its table ask for rows (a scroll, a resize, the refresh strip) between a
// reply and its redraw. A screen must answer only for the list its table last loaded.
class ListScreensTest : public FriendsFixture {
protected:
    struct ListScreen {
        const char* identifier;
        const char* path; // of the list request
        std::function<void(platform::Screen&)> prepare;
    };

    void SetUp() override {
        FriendsFixture::SetUp();
        held = holdGameCenter();
    }

    static QAbstractScrollArea* listOf(platform::Screen* screen) {
        if (auto* table = screen->findChild<platform::TableView*>()) {
            return table;
        }
        return screen->findChild<platform::CollectionView*>();
    }

    // Loads the list again as a user does: a pull on a table with a refresh strip, else a return to the
    // screen.
    void reload(QAbstractScrollArea* list) {
        auto* table = qobject_cast<platform::TableView*>(list);
        if (table && table->refreshControl()) {
            lazylist::pullDown(table);
            if (table->refreshControl()->isRefreshing()) {
                lazylist::sizeForStripClose(table);
            }
            return;
        }
        navigation->pushScreen(new platform::Screen, false);
        navigation->popScreen(false);
    }

    void reloadWith(platform::Screen* screen, QAbstractScrollArea* list, const char* path,
                    const std::string& reply) {
        server->setCannedReply(path, 200, reply);
        reload(list);
        // Until the reply has come and, where the screen waits for the names in it, until they are asked.
        QTest::qWait(0);
        waitFor([&] { return held->held() > 0 || platform::ProgressOverlay::shownOver(screen).isEmpty(); });
    }

    std::shared_ptr<HeldGameCenter> held;
};

TEST_F(ListScreensTest, EveryListAnswersOnlyForTheRowsItsTableLoaded) {
    constexpr int kLong = 40;
    constexpr int kShort = 2;
    const char* const chats = "/chatserver/apis/chats.php";
    const char* const friends = "/chatserver/apis/friends.php";
    const ListScreen screens[] = {
        {"FriendsChatVC", chats, {}},
        {"FriendsVC", friends, {}},
        {"BanListVC", "/chatserver/apis/users.php", {}},
        {"RoomListVC", chats, {}},
        {"RoomCategoryVC", "/chatserver/apis/categories.php", {}},
        {"HistoryVC", chats, {}},
        {"JoinRoomsVC", chats, {}},
        {"JoinServersVC", chats,
         [](platform::Screen& screen) {
             static_cast<JoinServersVC&>(screen).setServerType(JoinServersVC::userServer);
         }},
        {"JoinServersVC", "/chatserver/apis/pmservers.php",
         [](platform::Screen& screen) {
             static_cast<JoinServersVC&>(screen).setServerType(JoinServersVC::hostedServer);
         }},
        {"MyRoomsListVC", chats,
         [](platform::Screen& screen) { screen.setProperty("viewType", QStringLiteral("hostUserServer")); }},
        {"InviteVC", friends, {}},
        {"RequestVC", friends, {}},
        {"InviteFriendsVC", friends, {}},
    };
    signIn();
    for (const ListScreen& entry : screens) {
        SCOPED_TRACE(std::string(entry.identifier) + " " + entry.path);
        server->setCannedReply(entry.path, 200, lazylist::listReply(kLong));
        auto* screen = show<platform::Screen>(QLatin1String(entry.identifier), entry.prepare);
        QAbstractScrollArea* list = listOf(screen);
        ASSERT_NE(list, nullptr);
        waitFor([&] { return lazylist::rowsListed(list) == kLong; });
        waitUntilLoaded(screen);

        {
            SCOPED_TRACE("a shorter reply whose redraw waits for the names in it");
            held->hold();
            reloadWith(screen, list, entry.path, lazylist::listReply(kShort));
            lazylist::jostle(list);
            held->release();
            waitUntilLoaded(screen);
            waitFor([&] { return lazylist::rowsListed(list) == kShort; });
            lazylist::jostle(list);
        }
        {
            SCOPED_TRACE("a failed load after a long list");
            reloadWith(screen, list, entry.path, lazylist::listReply(kLong));
            waitFor([&] { return lazylist::rowsListed(list) == kLong; });
            reloadWith(screen, list, entry.path, lazylist::kFailedReply);
            lazylist::jostle(list);
        }
        server->clearCannedReplies();
    }
}
