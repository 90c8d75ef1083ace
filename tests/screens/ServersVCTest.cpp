/*
 * Drives the Servers menu as the storyboard makes it, shown on its own or in the centre of HomeVC,
 * and checks where each of its buttons leads. A press pushes a screen onto the fixture's
 * navigation controller, and the test reads that screen's storyboard identifier and the variant
 * the menu gave it. The last test calls the menu's two variant lookups directly.
 */
#include "screens/servers/ServersVC.h"

#include "ScreensFixture.h"
#include "app/HomeVC.h"
#include "platform/ui/NavigationBar.h"
#include "screens/servers/JoinRoomsVC.h"
#include "screens/servers/JoinServersVC.h"
#include "screens/servers/MyRoomsListVC.h"

#include <QPushButton>

class ServersVCTest : public ScreensFixture {
protected:
    // Each call makes a new menu as the root of a new navigation controller, replacing whatever
    // was shown before.
    ServersVC* showMenu() { return show<ServersVC>(ServersVC::storyboardID); }
};

TEST_F(ServersVCTest, TheHomeContainerShowsTheMenuInItsCentre) {
    HomeVC home;
    auto* centre = qobject_cast<platform::NavigationController*>(home.centerPanel());
    ASSERT_NE(centre, nullptr);
    EXPECT_NE(qobject_cast<ServersVC*>(centre->topScreen()), nullptr);

    ServersVC* menu = showMenu();
    EXPECT_EQ(menu->title(), QStringLiteral("Servers"));
    EXPECT_EQ(navigation->navigationBar()->tintColor(), QColor(114, 178, 73));
}

// The variant each screen was given: the join list's server type, the own-rooms list's view type; empty for
// the chat list.
QString variantOf(platform::Screen* screen) {
    if (auto* servers = qobject_cast<JoinServersVC*>(screen)) {
        return servers->serverType();
    }
    if (auto* ownRooms = qobject_cast<MyRoomsListVC*>(screen)) {
        return ownRooms->viewType();
    }
    // Any screen that is neither of the two typed lists must be a JoinRoomsVC, or this expectation
    // fails.
    EXPECT_NE(qobject_cast<JoinRoomsVC*>(screen), nullptr);
    return QString();
}

TEST_F(ServersVCTest, EachChoiceOpensItsScreenAndTheSenderChoosesTheVariant) {
    // A fresh account is signed in on the shared client, so the lists opened below load as a
    // signed-in user.
    signInSharedClient();
    struct Case {
        QPushButton* (ServersVC::*button)() const;
        const char* storyboardID;
        const char* variant;
    };
    for (const Case& choice : {Case{&ServersVC::btnHostUserServer, "MyRoomsListVC", "hostUserServer"},
                               Case{&ServersVC::btnUserServer, "JoinServersVC", "userServer"},
                               Case{&ServersVC::btnHostedServer, "JoinServersVC", "hostedServer"},
                               Case{&ServersVC::btnHostChat, "MyRoomsListVC", "hostChat"},
                               Case{&ServersVC::btnJoinChat, "JoinRoomsVC", ""}}) {
        SCOPED_TRACE(choice.variant);
        // A fresh menu for each choice, so every press starts from the menu as the root and not
        // from the screen the last press opened.
        ServersVC* menu = showMenu();
        (menu->*choice.button)()->click();
        platform::Screen* opened = navigation->topScreen();
        ASSERT_NE(opened, menu);
        waitUntilLoaded(opened);
        EXPECT_EQ(opened->storyboardIdentifier(), QString::fromLatin1(choice.storyboardID));
        EXPECT_EQ(variantOf(opened), QString::fromLatin1(choice.variant));
    }
}

TEST_F(ServersVCTest, OnlyTheirOwnButtonsChooseAVariant) {
    ServersVC* menu = showMenu();
    // Each lookup gives an empty string both for a button of the other kind and for null.
    EXPECT_EQ(menu->hostViewTypeFor(menu->btnUserServer()), QString());
    EXPECT_EQ(menu->hostViewTypeFor(nullptr), QString());
    EXPECT_EQ(menu->serverTypeFor(menu->btnHostChat()), QString());
    EXPECT_EQ(menu->serverTypeFor(nullptr), QString());
}
