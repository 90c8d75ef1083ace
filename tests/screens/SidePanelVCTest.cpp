/*
 * Checks the home container's side menu: its entries, how it opens and closes, its invitation and
 * request badges, the polling that fills them, and log-out. startHome builds a HomeVC under a root
 * navigation controller and gives the menu this test's AuthenticationManager, so signIn changes
 * what the menu sees. The devserver records each request by action and can return a canned reply
 * per script, so tests count what was sent and choose the answer; settle waits for every reply of
 * the shared client before anything is checked.
 */
#include "screens/menu/SidePanelVC.h"

#include "ScreensFixture.h"
#include "app/HomeVC.h"
#include "backend/AuthenticationManager.h"
#include "backend/CacheController.h"
#include "lobby/ChatController.h"
#include "model/ChatRatingMetaInfo.h"
#include "platform/UserDefaults.h"
#include "platform/ui/NavigationItem.h"
#include "rest/ApiError.h"
#include "screens/account/LoginVC.h"
#include "screens/rooms/RoomCategoryVC.h"
#include "screens/servers/MyRoomsListVC.h"

#include <QLabel>
#include <QNetworkReply>
#include <QPushButton>
#include <QShortcut>
#include <QTcpServer>
#include <QTimer>

using namespace std::chrono_literals;

class SidePanelVCTest : public ScreensFixture {
protected:
    void SetUp() override {
        ScreensFixture::SetUp();
        // The manager works on the shared REST client and on a keychain over this test's memory
        // store.
        authentication = std::make_unique<AuthenticationManager>(ChatAPIHandler::sharedAPIClient(),
                                                                 SharedKeychain(keychainStore));
    }

    void TearDown() override {
        // Replacing the root and then running deferred deletions lets any deletion of the home and
        // its menu, which holds a plain pointer to authentication, happen before authentication is
        // reset below.
        window->setRootScreen(new platform::Screen);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        authentication.reset();
        // The log-out helper writes a "token" into the shared defaults; it is removed so the next
        // test does not start with it.
        platform::UserDefaults::standard().remove(QStringLiteral("token"));
        ScreensFixture::TearDown();
    }

    // The home container as the program shows it, with a side menu that asks this test's account session
    // whether the user is signed in.
    SidePanelVC* startHome(std::chrono::milliseconds pollInterval = 10s) {
        home = new HomeVC;
        root = new platform::NavigationController(home);
        root->setNavigationBarHidden(true, false);
        window->setRootScreen(root);
        menu = new SidePanelVC({nullptr, authentication.get(), nullptr, pollInterval});
        home->setLeftPanel(menu);
        // As the container loads the menu it makes.
        menu->loadViewIfNeeded();
        return menu;
    }

    // The screen on show in the centre; tabs are shown as they are, each tab with its own navigation.
    platform::Screen* centre() const {
        auto* navigation = qobject_cast<platform::NavigationController*>(home->centerPanel());
        return navigation ? navigation->topScreen() : home->centerPanel();
    }

    void signIn() {
        authentication->signupUser(QString::fromStdString(freshName()), QStringLiteral("Local Hero"), {});
        // signupUser answers asynchronously, so the event loop runs until the manager reports a
        // signed-in user.
        waitFor([&] { return authentication->isAuthenticated(); });
    }

    // Counts the requests the devserver read with the "newRequests" action, the ones the menu
    // sends for its counts.
    static std::size_t countRequests() { return requestsFor("newRequests").size(); }

    // Taps Log Out in the menu of a signed-in home: the menu closes at once, and once the backend has
    // answered the session is cleared here (client name, cached tables, stored "token", session token) and
    // the log-in form shows.
    void logOutAndExpectTheLogInForm() {
        // Session state is planted first, so the checks below can see that log-out clears each
        // part.
        ChatController::getInstance().setClientName(QStringLiteral("Local Hero"));
        CacheController::getInstance().setRatings({std::make_shared<ChatRatingMetaInfo>()});
        platform::UserDefaults::standard().setValue(QStringLiteral("token"), QStringLiteral("stored"));

        home->showLeftPanel(false);
        menu->btnLogout()->click();
        EXPECT_FALSE(home->isLeftPanelOpen());
        // Right after the tap the token is still set: the clearing waits for the backend's answer.
        EXPECT_FALSE(ChatAPIHandler::sharedAPIClient().userToken().isEmpty());

        waitFor([&] { return qobject_cast<LoginVC*>(root->topScreen()) != nullptr; });
        EXPECT_TRUE(ChatAPIHandler::sharedAPIClient().userToken().isEmpty());
        EXPECT_EQ(ChatController::getInstance().clientName(), QString());
        EXPECT_TRUE(CacheController::getInstance().ratings().isEmpty());
        EXPECT_FALSE(platform::UserDefaults::standard().contains(QStringLiteral("token")));
        // A log-out that ends in the form shows no alert, also for a session the backend had
        // already dropped.
        EXPECT_TRUE(alerts().isEmpty());
    }

    // Waits until every request of the shared client has been answered and its blocks have run.
    static void settle() {
        // Finished replies count as answered; with no replies at all, all_of over the empty list
        // is true and the wait ends at once.
        waitFor([] {
            const auto replies = ChatAPIHandler::sharedAPIClient().findChildren<QNetworkReply*>();
            return std::all_of(replies.begin(), replies.end(),
                               [](QNetworkReply* reply) { return reply->isFinished(); });
        });
    }

    std::unique_ptr<AuthenticationManager> authentication;
    HomeVC* home = nullptr;
    platform::NavigationController* root = nullptr;
    SidePanelVC* menu = nullptr;
};

TEST_F(SidePanelVCTest, EveryEntryOpensAFreshScreenAsTheCentreAndClosesTheMenu) {
    startHome();
    // History is listed twice, so its second tap reopens the screen already in the centre and
    // checks that it too is replaced.
    const struct {
        QPushButton* (SidePanelVC::*button)() const;
        const char* identifier;
    } entries[] = {
        {&SidePanelVC::btnServers, "ServersVC"},    {&SidePanelVC::btnChats, "ChatsVC"},
        {&SidePanelVC::btnMyChats, "MyChatsVC"},    {&SidePanelVC::btnMyFriends, "MyFriendsVC"},
        {&SidePanelVC::btnInvitations, "InviteVC"}, {&SidePanelVC::btnFriendsRequest, "RequestVC"},
        {&SidePanelVC::btnBanList, "BanListVC"},    {&SidePanelVC::btnHelp, "HelpVC"},
        {&SidePanelVC::btnHistory, "HistoryVC"},    {&SidePanelVC::btnHistory, "HistoryVC"},
    };
    for (const auto& entry : entries) {
        SCOPED_TRACE(entry.identifier);
        // A guarded pointer to the screen shown before the tap; it turns null once that screen is
        // deleted.
        const QPointer<platform::Screen> before = centre();
        // Opens the menu without animation, so the check below proves the tap closed it.
        home->showLeftPanel(false);
        (menu->*entry.button)()->click();
        EXPECT_EQ(centre()->storyboardIdentifier(), QLatin1String(entry.identifier));
        EXPECT_FALSE(home->isLeftPanelOpen());
        // Also the screen already shown is made anew.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(before.isNull());
    }
    // "Chats" browses the categories; "My Chats" lists the user's own chats.
    menu->btnChats()->click();
    EXPECT_TRUE(qobject_cast<RoomCategoryVC*>(centre()));
    menu->btnMyChats()->click();
    auto* ownChats = qobject_cast<MyRoomsListVC*>(centre());
    ASSERT_TRUE(ownChats);
    EXPECT_EQ(ownChats->viewType(), MyRoomsListVC::hostChat);
}

TEST_F(SidePanelVCTest, TheMenuOpensFromTheCentresBarButtonAndFromTheKeyboard) {
    startHome();
    for (const char* identifier : {"ServersVC", "HistoryVC"}) {
        // Checked on two centre screens, each of which must put the menu button in its left bar
        // item.
        home->setCenterPanelWithStoryBoardID(QLatin1String(identifier));
        auto* menuButton = qobject_cast<QPushButton*>(centre()->navigationItem()->leftItem());
        ASSERT_TRUE(menuButton) << identifier;
        menuButton->click();
        EXPECT_TRUE(home->isLeftPanelOpen());
        EXPECT_EQ(menu->appearance(), platform::Screen::Appearance::Appeared);
        menuButton->click();
        EXPECT_FALSE(home->isLeftPanelOpen());
    }
    QShortcut* shortcut = home->findChild<QShortcut*>();
    ASSERT_TRUE(shortcut);
    EXPECT_EQ(shortcut->key(), QKeySequence(QStringLiteral("Ctrl+M")));
    // Emitting activated acts as the key press; a second emission closes the menu again.
    emit shortcut->activated();
    EXPECT_TRUE(home->isLeftPanelOpen());
    emit shortcut->activated();
    EXPECT_FALSE(home->isLeftPanelOpen());
}

TEST_F(SidePanelVCTest, TheProfileOpensOnlyForASignedInUser) {
    startHome();
    home->setCenterPanelWithStoryBoardID(QStringLiteral("HelpVC"));
    home->showLeftPanel(false);
    menu->btnProfile()->click();
    platform::Alert* alert = waitForAlert();
    ASSERT_TRUE(alert);
    EXPECT_EQ(alert->title(), QStringLiteral("Error"));
    EXPECT_EQ(alert->message(),
              QStringLiteral("Unable to open you profile. You should be logged in to Game Center."));
    EXPECT_EQ(alert->buttonTitles(), QStringList{QStringLiteral("OK")});
    EXPECT_EQ(centre()->storyboardIdentifier(), QStringLiteral("HelpVC"));
    EXPECT_TRUE(home->isLeftPanelOpen());
    alert->tapButton(QStringLiteral("OK"));

    // Once signed in, the same button replaces the centre with ProfileVC and closes the menu.
    signIn();
    menu->btnProfile()->click();
    EXPECT_EQ(centre()->storyboardIdentifier(), QStringLiteral("ProfileVC"));
    EXPECT_FALSE(home->isLeftPanelOpen());
}

TEST_F(SidePanelVCTest, TheBadgesShowTheCountsAndHideAtZero) {
    signInSharedClient();
    startHome();
    // Cases run in order on one menu, so each builds on the last: the failed and the refused reply
    // keep the 2 and 3 of the first case. A zero or null count hides its badge and shows "0", the
    // string "1" still counts, and a count left out hides its badge.
    const struct {
        const char* name;
        int status;
        std::string body;
        bool invitationsShown;
        const char* invitations;
        bool requestsShown;
        const char* requests;
    } cases[] = {
        {"counts", 200, R"({"success": true, "data": {"invitations": 2, "requests": 3}, "error": null})",
         true, "2", true, "3"},
        {"a failed request changes nothing", 500, "oops", true, "2", true, "3"},
        {"refused", 200, R"({"success": false, "data": null, "error": "Invalid token"})", true, "2", true,
         "3"},
        {"zero and more", 200,
         R"({"success": true, "data": {"invitations": 0, "requests": 3}, "error": null})", false, "0", true,
         "3"},
        {"null", 200, R"({"success": true, "data": {"invitations": null, "requests": "1"}, "error": null})",
         false, "0", true, "1"},
        {"left out", 200, R"({"success": true, "data": {"invitations": 4}, "error": null})", true, "4", false,
         "0"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        // The canned reply for the friends script replaces the devserver's own answer for this
        // case.
        server->setCannedReply("/chatserver/apis/friends.php", test.status, test.body);
        // getInviteCount sends one request; settle waits until its reply has been handled before
        // the badges are read.
        menu->getInviteCount();
        settle();
        EXPECT_EQ(menu->lblBadge1()->text(), QLatin1String(test.invitations));
        EXPECT_EQ(menu->lblBadge2()->text(), QLatin1String(test.requests));
        EXPECT_EQ(menu->lblBadge1()->isHidden(), !test.invitationsShown);
        EXPECT_EQ(menu->lblBadge2()->isHidden(), !test.requestsShown);
    }
}

TEST_F(SidePanelVCTest, TheCountsArePolledUntilTheMenuFirstDisappearsThenAskedOnEveryAppearance) {
    signInSharedClient();
    // A 20 ms interval lets two polled requests arrive well inside the wait.
    startHome(20ms);
    // Polling runs from the menu's load, before it was ever shown.
    ASSERT_TRUE(menu->inviteTimer());
    const std::size_t atStart = countRequests();
    // At least two new requests show repeated polling, not one ask on load.
    waitFor([&] { return countRequests() >= atStart + 2; });

    home->showLeftPanel(false);
    // Showing the centre hides the menu; its first disappearance must stop and clear the timer.
    home->showCenterPanel(false);
    EXPECT_FALSE(menu->inviteTimer());

    // What the timer sent before it stopped has come back; from now on only appearances ask.
    settle();
    const std::size_t afterHiding = countRequests();
    home->showLeftPanel(false);
    settle();
    // One appearance adds exactly one request, and no timer starts again.
    EXPECT_EQ(countRequests(), afterHiding + 1);
    EXPECT_FALSE(menu->inviteTimer());
}

TEST_F(SidePanelVCTest, LogOutEndsTheSessionThenClearsItHereAndShowsTheLogInForm) {
    signInSharedClient();
    // The session's token before log-out, to look for it in the logout request and on the
    // devserver.
    const std::string token = ChatAPIHandler::sharedAPIClient().userToken().toStdString();
    startHome();
    logOutAndExpectTheLogInForm();
    const auto logouts = requestsFor("logout");
    ASSERT_EQ(logouts.size(), 1u);
    // The logout request carries that token, and the devserver no longer resolves it: userForToken
    // throws ApiError.
    EXPECT_EQ(logouts.back().field("token"), token);
    EXPECT_THROW(server->accounts().userForToken(token), devserver::ApiError);
}

TEST_F(SidePanelVCTest, LogOutOfASessionTheBackendNoLongerKnowsEndsItHereToo) {
    signInSharedClient();
    const std::string token = ChatAPIHandler::sharedAPIClient().userToken().toStdString();
    startHome();
    // As after a restart of the backend: the token is unknown to it, and every request with it is refused.
    server->accounts().logOut(token);
    logOutAndExpectTheLogInForm();
    // The log-out still sends exactly one logout request before the local state is cleared.
    ASSERT_EQ(requestsFor("logout").size(), 1u);
}

// The user stays signed in, and since the menu has closed already, an alert tells that the log-out failed and
// why.
TEST_F(SidePanelVCTest, ALogOutRefusedOrUnansweredLeavesTheSessionAsItWasAndSaysWhy) {
    signInSharedClient();
    const QString token = ChatAPIHandler::sharedAPIClient().userToken();
    startHome();
    // Cases run in order on one home; each taps OK on its alert so the next starts with none
    // showing.
    const struct {
        const char* name;
        std::function<void()> arrange;
        const char* message;
    } cases[] = {
        {"refused for another reason",
         [] {
             server->setCannedReply("/chatserver/apis/users.php", 200,
                                    R"({"success": false, "data": null, "error": "Try later"})");
         },
         "Unable to log out. Try later"},
        {"backend not reachable",
         [] {
             // Listening on a free local port and closing it again leaves a port with nothing
             // behind it, so connections to it are refused.
             QTcpServer closed;
             ASSERT_TRUE(closed.listen(QHostAddress::LocalHost));
             const quint16 port = closed.serverPort();
             closed.close();
             // Stores that address under the backend-host override key; the expected message shows
             // the client then cannot connect.
             platform::UserDefaults::standard().setValue(QStringLiteral("ORRINDALE_OVERRIDE_BACKEND_HOST"),
                                                         QStringLiteral("localhost:%1").arg(port));
         },
         "Unable to log out. Couldn't connect to the server. Please try again a bit later."},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.name);
        test.arrange();
        home->showLeftPanel(false);
        menu->btnLogout()->click();
        EXPECT_FALSE(home->isLeftPanelOpen());
        settle();
        // Neither failure touches the session: the token and the home at the root stay as they
        // were.
        EXPECT_EQ(ChatAPIHandler::sharedAPIClient().userToken(), token);
        EXPECT_EQ(root->topScreen(), home);
        ASSERT_EQ(alerts().size(), 1);
        EXPECT_EQ(alerts()[0]->title(), QStringLiteral("Error"));
        EXPECT_EQ(alerts()[0]->message(), QString::fromUtf8(test.message));
        EXPECT_FALSE(home->isLeftPanelOpen());
        alerts()[0]->tapButton(QStringLiteral("OK"));
    }
    // Only one logout request reaches the devserver across both cases; the unreachable one never
    // arrives.
    EXPECT_EQ(requestsFor("logout").size(), 1u);
}
