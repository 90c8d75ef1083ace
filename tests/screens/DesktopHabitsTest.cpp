#include "FriendsFixture.h"
#include "app/HomeVC.h"
#include "lobby/ChatController.h"
#include "platform/ui/ActionSheetStringPicker.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/FocusRing.h"
#include "platform/ui/OverlayInputGuard.h"
#include "platform/ui/PopoverController.h"
#include "platform/ui/TabBarController.h"
#include "screens/account/LoginVC.h"
#include "screens/account/MyProfileVC.h"
#include "screens/friends/FriendsVC.h"
#include "screens/rooms/RoomEditVC.h"
#include "screens/rooms/RoomListVC.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QWindow>

// The desktop habits of the program's own screens, with the mouse and the keys going through the window as
// the window system delivers them: Escape closes every sheet and popover, a click outside a popover closes it
// and still acts, and a double click on an alert's button stays with the alert.
class DesktopHabitsTest : public FriendsFixture {
protected:
    void TearDown() override {
        ChatController::getInstance().setIsConnected(false);
        window->setRootScreen(new platform::Screen);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        FriendsFixture::TearDown();
    }

    QWindow* handle() const { return window->windowHandle(); }
    QPoint inWindow(QWidget* widget, QPoint point) const { return widget->mapTo(window.get(), point); }

    // The alerts, sheets, pickers and popovers on show.
    qsizetype overlaysShown() const {
        return alerts().size() + platform::ActionSheetStringPicker::presentedIn(window.get()).size() +
               platform::PopoverController::presentedIn(window.get()).size();
    }

    // "My Friends" from the side menu, as the user opens it: the friends and their rooms in tabs.
    platform::TabBarController* friendsTabs() {
        auto* home = new HomeVC;
        auto* root = new platform::NavigationController(home);
        root->setNavigationBarHidden(true, false);
        window->setRootScreen(root);
        return qobject_cast<platform::TabBarController*>(
            home->setCenterPanelWithStoryBoardID(QStringLiteral("MyFriendsVC")));
    }

    // The friends tab of "My Friends", once it shows the signed-in user's one friend.
    FriendsVC* friendsWithAFriend(platform::TabBarController* tabs) {
        auto* navigation = qobject_cast<platform::NavigationController*>(tabs->screens().at(0));
        auto* friends = qobject_cast<FriendsVC*>(navigation->screens().first());
        waitFor([&] { return friends->cvFriends()->numberOfItems() == 1; });
        waitUntilLoaded(friends);
        return friends;
    }
};

// Every sheet and popover the program shows closes with Escape, as its alerts and action sheets do.
TEST_F(DesktopHabitsTest, EscapeClosesEverySheetAndPopover) {
    signIn();
    befriend(addHost(QStringLiteral("Alice")));
    const auto profile = [&] { return show<MyProfileVC>(MyProfileVC::storyboardID); };
    const auto friends = [&] { return friendsWithAFriend(friendsTabs()); };
    const auto rooms = [&] {
        RoomListVC* list = show<RoomListVC>(RoomListVC::storyboardID);
        waitUntilLoaded(list);
        return list;
    };
    const auto roomForm = [&] {
        rooms()->newRoom();
        auto* form = qobject_cast<RoomEditVC*>(navigation->topScreen());
        waitUntilLoaded(form);
        return form;
    };
    struct Case {
        const char* name;
        std::function<void()> open;
    };
    const Case cases[] = {
        {"the profile's social-network picker", [&] { profile()->onBtnSocialLogin(); }},
        {"the profile's picture source sheet", [&] { profile()->onBtnImageUpdate(); }},
        {"the friends' add sheet", [&] { friends()->barBtnAddFriends()->click(); }},
        {"a friend's popover", [&] { friends()->cvFriends()->tapItem(0); }},
        {"the rooms' category picker", [&] { rooms()->btnCategory()->click(); }},
        {"the room form's category picker", [&] { roomForm()->btnSelCategory()->click(); }},
        {"the room form's slot picker", [&] { roomForm()->btnSelSlots()->click(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.open();
        ASSERT_EQ(overlaysShown(), 1);
        // A fresh press: one right behind the last Escape would be taken for that key held down.
        QTest::qWait(int(platform::OverlayInputGuard::kRepeatGapMs));
        QTest::keyClick(handle(), Qt::Key_Escape);
        EXPECT_EQ(overlaysShown(), 0);
    }
}

// With a friend's popover open, a click on the "Friends Chats" tab closes the popover and opens the tab.
TEST_F(DesktopHabitsTest, AClickOutsideAPopoverClosesItAndActs) {
    signIn();
    befriend(addHost(QStringLiteral("Alice")));
    platform::TabBarController* tabs = friendsTabs();
    FriendsVC* friends = friendsWithAFriend(tabs);
    friends->cvFriends()->tapItem(0);
    ASSERT_EQ(platform::PopoverController::presentedIn(window.get()).size(), 1);

    QTabBar* tabBar = tabs->tabBar();
    ASSERT_EQ(tabBar->tabText(1), QStringLiteral("Friends Chats"));
    QTest::mouseClick(handle(), Qt::LeftButton, {}, inWindow(tabBar, tabBar->tabRect(1).center()));
    EXPECT_TRUE(platform::PopoverController::presentedIn(window.get()).isEmpty());
    EXPECT_EQ(tabs->selectedIndex(), 1);
}

// On the log-in form, a double click on the OK of "Please specify username and password" answers it; the
// second click does not press the Sign Up button under it.
TEST_F(DesktopHabitsTest, ADoubleClickOnAnAlertsButtonReachesNothingUnderIt) {
    ChatController::getInstance().setIsConnected(true);
    LoginVC* form = show<LoginVC>(LoginVC::storyboardID);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    QTest::mouseClick(handle(), Qt::LeftButton, {},
                      inWindow(form->btnSignin(), form->btnSignin()->rect().center()));
    platform::Alert* alert = waitForAlert();
    ASSERT_NE(alert, nullptr);
    ASSERT_EQ(alert->message(), QStringLiteral("Please specify username and password"));
    auto* ok = alert->findChild<QPushButton*>();
    ASSERT_NE(ok, nullptr);
    const QPoint okPoint = inWindow(ok, ok->rect().center());
    ASSERT_EQ(form->childAt(form->mapFrom(window.get(), okPoint)), form->btnSignup())
        << "the Sign Up button lies under the OK";

    QTest::mouseDClick(handle(), Qt::LeftButton, {}, okPoint);
    EXPECT_TRUE(alerts().isEmpty());
    EXPECT_EQ(navigation->topScreen(), form) << "no Sign Up form";
}

// Tab shows where the keys go, on the buttons that draw themselves from style sheets too; a click hides it.
TEST_F(DesktopHabitsTest, TabShowsTheFocusAndCtrlQClosesTheWindow) {
    window->show();
    auto* form = qobject_cast<LoginVC*>(platform::Storyboard::main().instantiate(LoginVC::storyboardID));
    window->setRootScreen(form);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    window->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(window.get()));
    const platform::FocusRing* ring = window->focusRing();
    for (int press = 0; press < 4; ++press) {
        QTest::keyClick(handle(), Qt::Key_Tab);
        QWidget* focused = QApplication::focusWidget();
        ASSERT_NE(focused, nullptr);
        EXPECT_EQ(ring->target(), focused);
        EXPECT_TRUE(
            ring->geometry().contains(QRect(focused->mapTo(window.get(), QPoint()), focused->size())));
        EXPECT_TRUE(ring->isVisible());
    }
    QWidget* clicked = form->txtUserName();
    QTest::mouseClick(handle(), Qt::LeftButton, {}, inWindow(clicked, clicked->rect().center()));
    EXPECT_EQ(ring->target(), nullptr);
    // A focused widget that goes passes the focus on "by Tab" in Qt's words: no key, so no ring.
    clicked->hide();
    EXPECT_NE(QApplication::focusWidget(), clicked);
    EXPECT_EQ(ring->target(), nullptr);
    clicked->show();
    // The ring follows its widget when the screen it lies in moves.
    QTest::keyClick(handle(), Qt::Key_Tab);
    QWidget* focused = QApplication::focusWidget();
    form->move(form->pos() + QPoint(0, 30));
    EXPECT_EQ(ring->target(), focused);
    EXPECT_TRUE(ring->geometry().contains(QRect(focused->mapTo(window.get(), QPoint()), focused->size())));

    QTest::keyClick(handle(), Qt::Key_Q, Qt::ControlModifier);
    EXPECT_FALSE(window->isVisible()) << "Ctrl+Q closes the window, which quits";
}
