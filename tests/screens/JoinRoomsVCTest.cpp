/*
 * Tests of the JoinRoomsVC chat list against the fake backend. SetUp installs a fresh
 * AuthenticationManager as the shared instance, signs in the shared API client and adds a host,
 * Alice, whose rooms the list shows. showChats opens the screen and waits for its first load, and
 * topicsShown reads titles from any table, the screen's own or the search results. The tests cover
 * a tap without an account, the privacy tabs and their requests, loads finishing out of order, the
 * refresh timer's lifetime, joining a chat found by search and cancelling the search.
 */
#include "screens/servers/JoinRoomsVC.h"

#include "ScreensFixture.h"
#include "backend/AuthenticationManager.h"
#include "model/ChatRoom.h"
#include "platform/ui/SearchBar.h"
#include "platform/ui/SearchDisplayController.h"
#include "platform/ui/TableView.h"
#include "screens/common/ChatTVCell.h"
#include "screens/lobby/ChatVC.h"

#include <QLabel>
#include <QPushButton>
#include <QTimer>

// The screen reads the process's account session, which never signs out once signed in: each test gives it
// a session of its own, not yet signed in, over the in-memory keychain.
class JoinRoomsVCTest : public ScreensFixture {
protected:
    void SetUp() override {
        ScreensFixture::SetUp();
        session = std::make_unique<AuthenticationManager>(ChatAPIHandler::sharedAPIClient(),
                                                          SharedKeychain(keychainStore));
        // The shared instance gets a raw pointer into the session this fixture owns, so TearDown
        // resets it before the fixture and its session are destroyed.
        AuthenticationManager::setSharedInstance(session.get());
        // Signing in the shared API client leaves this session unauthenticated, as the first test
        // asserts.
        signInSharedClient();
        alice = addHost(QStringLiteral("Alice"));
    }

    void TearDown() override {
        ScreensFixture::TearDown();
        AuthenticationManager::setSharedInstance(nullptr);
    }

    JoinRoomsVC* showChats() {
        JoinRoomsVC* chats = show<JoinRoomsVC>(QStringLiteral("JoinRoomsVC"));
        waitUntilLoaded(chats);
        return chats;
    }

    static QStringList topicsShown(platform::TableView* table) {
        QStringList topics;
        for (int row = 0; row < table->numberOfRows(0); ++row) {
            topics.append(static_cast<ChatTVCell*>(table->cellForRow({0, row}))->txtTitle()->text());
        }
        return topics;
    }

    std::unique_ptr<AuthenticationManager> session;
    // Backend id of the host whose rooms every test lists; set in SetUp.
    int alice = 0;
};

TEST_F(JoinRoomsVCTest, WithoutASignedInAccountATapIsRefusedBeforeAnyRequest) {
    ASSERT_FALSE(AuthenticationManager::sharedInstance().isAuthenticated());
    addRoom(alice, 3, "Talk", 4);
    JoinRoomsVC* chats = showChats();
    ASSERT_EQ(chats->tvRooms()->numberOfRows(0), 1);

    chats->tvRooms()->selectRow({0, 0});
    ASSERT_EQ(alerts().size(), 1);
    EXPECT_EQ(alerts()[0]->title(), QStringLiteral("Error"));
    EXPECT_EQ(
        alerts()[0]->message(),
        QStringLiteral("Unable to join to the room. You should be logged in to Game Center. Otherwise you "
                       "won't be able to join to rooms."));
    EXPECT_EQ(alerts()[0]->buttonTitles(), QStringList{QStringLiteral("OK")});
    EXPECT_TRUE(requestsFor("join").empty());
}

TEST_F(JoinRoomsVCTest, EachTabAsksForTheChatsWithItsPrivacy) {
    addRoom(alice, 3, "Open talk", 4);
    // The two trailing false arguments give a room the public tab leaves out, as the first check
    // shows.
    addRoom(alice, 3, "Closed talk", 4, false, false);
    JoinRoomsVC* chats = showChats();
    EXPECT_EQ(chats->title(), QStringLiteral("Join Chat"));
    EXPECT_TRUE(chats->isPublic());
    EXPECT_EQ(topicsShown(chats->tvRooms()), QStringList{QStringLiteral("Open talk")});

    struct Tab {
        QPushButton* button;
        const char* privacy;
        bool isPublic, isPrivate, isFriends;
    };
    // Friends, private and public send privacy 2, 1 and 0; each request also carries category 3,
    // the one both rooms were added under.
    for (const Tab& tab : {Tab{chats->btnFriends(), "2", false, false, true},
                           Tab{chats->btnPrivate(), "1", false, true, false},
                           Tab{chats->btnPublic(), "0", true, false, false}}) {
        tab.button->click();
        waitUntilLoaded(chats);
        const devserver::ApiRequest request = requestsFor("list").back();
        EXPECT_EQ(request.fields.at("privacy"), tab.privacy);
        EXPECT_EQ(request.fields.at("cat_id"), "3");
        EXPECT_EQ(chats->isPublic(), tab.isPublic);
        EXPECT_EQ(chats->isPrivate(), tab.isPrivate);
        EXPECT_EQ(chats->isFriends(), tab.isFriends);
        // Each clicked tab takes the selected colour; after the last click the private tab is back
        // to transparent.
        EXPECT_EQ(tab.button->palette().color(QPalette::Button), QColor(86, 61, 41));
    }
    EXPECT_EQ(chats->btnPrivate()->palette().color(QPalette::Button), QColor(Qt::transparent));
}

// A tab tapped while the previous tab still loads shows its own chats, whichever load finishes last.
TEST_F(JoinRoomsVCTest, TheLastTabTappedShowsItsChatsWhicheverLoadFinishesLast) {
    // While held, HeldGameCenter keeps each call until answered, so the test picks which tab's
    // load completes first.
    auto held = std::make_shared<HeldGameCenter>();
    platform::GameCenter::setShared(held);
    addRoom(alice, 3, "Open talk", 4);
    addRoom(alice, 3, "Closed talk", 4, false, false);
    JoinRoomsVC* chats = showChats();

    held->hold();
    chats->btnPrivate()->click();
    waitFor([&] { return held->held() == 1; });
    chats->btnPublic()->click();
    waitFor([&] { return held->held() == 2; });
    // Answering the public load before the private one makes the stale private load finish last;
    // the screen must still show the public chats.
    held->answer(1);
    held->answer(0);
    waitUntilLoaded(chats);
    EXPECT_TRUE(chats->isPublic());
    EXPECT_EQ(topicsShown(chats->tvRooms()), QStringList{QStringLiteral("Open talk")});
}

TEST_F(JoinRoomsVCTest, TheListIsRefreshedOnlyWhileTheScreenIsShown) {
    JoinRoomsVC* chats = showChats();
    // Once at load and once on appearing.
    EXPECT_EQ(requestsFor("list").size(), 2u);
    ASSERT_NE(chats->refreshTimer(), nullptr);
    EXPECT_TRUE(chats->refreshTimer()->isActive());
    // The timer refreshes every 5000 ms while the screen is on top; covering it drops the timer
    // altogether.
    EXPECT_EQ(chats->refreshTimer()->interval(), 5000);

    auto* other = new platform::Screen;
    navigation->pushScreen(other, false);
    EXPECT_EQ(chats->refreshTimer(), nullptr);

    addRoom(alice, 3, "While away", 4);
    // Coming back restarts the timer and fetches once more, which picks up the room added while
    // away.
    navigation->popScreen(false);
    waitUntilLoaded(chats);
    ASSERT_NE(chats->refreshTimer(), nullptr);
    EXPECT_TRUE(chats->refreshTimer()->isActive());
    EXPECT_EQ(requestsFor("list").size(), 3u);
    EXPECT_EQ(topicsShown(chats->tvRooms()), QStringList{QStringLiteral("While away")});
}

TEST_F(JoinRoomsVCTest, ASignedInUserJoinsTheChatFoundBySearch) {
    bool signedIn = false;
    session->signupUser(QString::fromStdString(freshName()), QStringLiteral("Local Hero"),
                        [&](const auto& error) { signedIn = !error; });
    waitFor([&] { return session->isAuthenticated(); });
    addRoom(alice, 3, "Minecraft talk", 4);
    // Only this topic contains "redstone" when case is ignored, so the search must match
    // regardless of case.
    const int wanted = addRoom(alice, 3, "Redstone TALK", 4);
    JoinRoomsVC* chats = showChats();
    EXPECT_TRUE(signedIn);

    // Clicking barBtnNewRoom shows the search bar and activates the search controller, as the next
    // two checks confirm.
    chats->barBtnNewRoom()->click();
    EXPECT_TRUE(chats->searchBar()->isVisibleTo(chats));
    EXPECT_TRUE(chats->searchDisplayController()->isActive());
    chats->searchBar()->setText(QStringLiteral("redstone"));
    platform::TableView* results = chats->searchDisplayController()->searchResultsTableView();
    ASSERT_EQ(topicsShown(results), QStringList{QStringLiteral("Redstone TALK")});

    // Selecting the result joins that chat: the join request carries its id, a ChatVC is pushed,
    // and the delegate's current room becomes it.
    results->selectRow({0, 0});
    waitFor([&] { return navigation->topScreen() != chats; });
    EXPECT_EQ(requestsFor("join").back().fields.at("chat_id"), std::to_string(wanted));
    EXPECT_NE(qobject_cast<ChatVC*>(navigation->topScreen()), nullptr);
    ASSERT_TRUE(delegate->currentChatRoom());
    EXPECT_EQ(delegate->currentChatRoom()->topic(), QStringLiteral("Redstone TALK"));
}

TEST_F(JoinRoomsVCTest, CancellingTheSearchHidesTheSearchBar) {
    JoinRoomsVC* chats = showChats();
    EXPECT_FALSE(chats->searchBar()->isVisibleTo(chats));
    // The cancel tap must both hide the bar and deactivate the search controller.
    chats->searchButtonClicked();
    EXPECT_TRUE(chats->searchBar()->isVisibleTo(chats));
    chats->searchBar()->tapCancel();
    EXPECT_FALSE(chats->searchBar()->isVisibleTo(chats));
    EXPECT_FALSE(chats->searchDisplayController()->isActive());
}
