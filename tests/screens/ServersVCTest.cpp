#include "screens/rooms/ServersVC.h"

#include "ScreensFixture.h"
#include "app/HomeVC.h"
#include "platform/ui/NavigationBar.h"
#include "screens/rooms/JoinRoomsVC.h"
#include "screens/rooms/JoinServersVC.h"

#include <QPushButton>

class ServersVCTest : public ScreensFixture {
protected:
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

TEST_F(ServersVCTest, EachJoinChoiceOpensItsListAndTheSenderChoosesTheVariant) {
    struct Case {
        QPushButton* (ServersVC::*button)() const;
        const char* serverType; // empty: the chat list
        const char* title;
    };
    for (const Case& choice : {Case{&ServersVC::btnUserServer, "userServer", "Join Server"},
                               Case{&ServersVC::btnHostedServer, "hostedServer", "Join Pocketmine"},
                               Case{&ServersVC::btnJoinChat, "", "Join Chat"}}) {
        SCOPED_TRACE(choice.title);
        ServersVC* menu = showMenu();
        (menu->*choice.button)()->click();
        platform::Screen* list = navigation->topScreen();
        ASSERT_NE(list, menu);
        waitUntilLoaded(list);
        EXPECT_EQ(list->title(), QString::fromLatin1(choice.title));
        if (auto* servers = qobject_cast<JoinServersVC*>(list)) {
            EXPECT_EQ(servers->serverType(), QString::fromLatin1(choice.serverType));
        } else {
            EXPECT_NE(qobject_cast<JoinRoomsVC*>(list), nullptr);
        }
    }
}

TEST_F(ServersVCTest, TheHostingChoicesTellTheOwnRoomsListWhatToHost) {
    ServersVC* menu = showMenu();
    EXPECT_EQ(menu->hostViewTypeFor(menu->btnHostUserServer()), QStringLiteral("hostUserServer"));
    EXPECT_EQ(menu->hostViewTypeFor(menu->btnHostChat()), QStringLiteral("hostChat"));
    EXPECT_EQ(menu->hostViewTypeFor(menu->btnUserServer()), QString());
    EXPECT_EQ(menu->hostViewTypeFor(nullptr), QString());
    // The join list learns nothing from a sender that is neither join button.
    EXPECT_EQ(menu->serverTypeFor(menu->btnHostChat()), QString());
}
