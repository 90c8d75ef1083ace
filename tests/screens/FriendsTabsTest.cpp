/*
 * Tests that HomeVC's center panel for "MyFriendsVC" is a two-tab controller. Each tab wraps a
 * navigation controller rooted at the friends grid or the friends chats list, and each root's left
 * bar item opens HomeVC's left panel.
 */
#include "ScreensFixture.h"
#include "app/HomeVC.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/TabBarController.h"
#include "screens/friends/FriendsChatVC.h"
#include "screens/friends/FriendsVC.h"

#include <QPushButton>
#include <QTabBar>

class FriendsTabsTest : public ScreensFixture {
protected:
    void TearDown() override {
        // The shown screens are replaced and their deferred deletes are run before the base
        // tear-down, so they are deleted while the fixture still stands.
        window->setRootScreen(new platform::Screen);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        ScreensFixture::TearDown();
    }
};

// The side menu's friends entry shows the friends and their rooms side by side in tabs, each tab with its own
// navigation and the container's menu button.
TEST_F(FriendsTabsTest, TheFriendsEntryShowsTabsOfFriendsAndTheirRoomsWithTheMenuButton) {
    auto* home = new HomeVC;
    auto* root = new platform::NavigationController(home);
    root->setNavigationBarHidden(true, false);
    window->setRootScreen(root);

    auto* tabs = qobject_cast<platform::TabBarController*>(
        home->setCenterPanelWithStoryBoardID(QStringLiteral("MyFriendsVC")));
    ASSERT_NE(tabs, nullptr);
    EXPECT_EQ(home->centerPanel(), tabs);
    ASSERT_EQ(tabs->screens().size(), 2);
    EXPECT_EQ(tabs->tabBar()->tabText(0), QStringLiteral("Friends"));
    EXPECT_EQ(tabs->tabBar()->tabText(1), QStringLiteral("Friends Chats"));
    const QList<platform::Screen*> roots = {
        qobject_cast<platform::NavigationController*>(tabs->screens().at(0))->screens().first(),
        qobject_cast<platform::NavigationController*>(tabs->screens().at(1))->screens().first()};
    EXPECT_TRUE(qobject_cast<FriendsVC*>(roots.at(0)));
    EXPECT_TRUE(qobject_cast<FriendsChatVC*>(roots.at(1)));
    for (platform::Screen* screen : roots) {
        auto* menuButton = qobject_cast<QPushButton*>(screen->navigationItem()->leftItem());
        ASSERT_TRUE(menuButton) << screen->storyboardIdentifier().toStdString();
        // showCenterPanel(false) closes the left panel before each click, so each check sees the
        // panel opened by its own root's button.
        home->showCenterPanel(false);
        menuButton->click();
        EXPECT_TRUE(home->isLeftPanelOpen());
    }
    // Only the friends grid's right item is checked; it must be its add-friends button.
    EXPECT_EQ(roots.at(0)->navigationItem()->rightItem(),
              qobject_cast<FriendsVC*>(roots.at(0))->barBtnAddFriends());
}
