#include "screens/ScreensStoryboard.h"

#include "app/HomeVC.h"
#include "platform/ui/Storyboard.h"
#include "screens/menu/SidePanelVC.h"
#include "screens/rooms/HistoryVC.h"
#include "screens/lobby/ChatVC.h"
#include "screens/rooms/JoinRoomsVC.h"
#include "screens/rooms/JoinServersVC.h"
#include "screens/rooms/RoomCategoryVC.h"
#include "screens/rooms/RoomListVC.h"
#include "screens/rooms/ServersVC.h"
#include "screens/social/HelpVC.h"
#include "screens/social/LoginVC.h"
#include "screens/social/SignupVC.h"

void registerScreens(platform::Storyboard& storyboard) {
    // Screens of other folders that these segues lead to, by their identifiers.
    const QString chat = QStringLiteral("ChatVC");
    const QString roomEdit = QStringLiteral("RoomEditVC");
    const QString editRoom = QStringLiteral("EditRoomVC");
    const QString myRoomsList = QStringLiteral("MyRoomsListVC");

    storyboard.registerScreen(RoomCategoryVC::storyboardID, [] { return new RoomCategoryVC; });
    storyboard.registerScreen(RoomListVC::storyboardID, [] { return new RoomListVC; });
    storyboard.registerScreen(JoinRoomsVC::storyboardID, [] { return new JoinRoomsVC; });
    storyboard.registerSegue(RoomCategoryVC::storyboardID, QStringLiteral("segueCategoryRooms"),
                             RoomListVC::storyboardID);
    storyboard.registerSegue(RoomListVC::storyboardID, QStringLiteral("newRoom"), roomEdit);
    storyboard.registerSegue(RoomListVC::storyboardID, QStringLiteral("joinRoom"), chat);
    storyboard.registerSegue(JoinRoomsVC::storyboardID, QStringLiteral("joinRoom"), chat);

    storyboard.registerScreen(ServersVC::storyboardID, [] { return new ServersVC; });
    storyboard.registerScreen(JoinServersVC::storyboardID, [] { return new JoinServersVC; });
    storyboard.registerSegue(ServersVC::storyboardID, ServersVC::hostChatSegue, myRoomsList);
    storyboard.registerSegue(ServersVC::storyboardID, ServersVC::joinServerSegue,
                             JoinServersVC::storyboardID);
    storyboard.registerSegue(ServersVC::storyboardID, ServersVC::joinChatSegue, JoinRoomsVC::storyboardID);
    storyboard.registerSegue(JoinServersVC::storyboardID, QStringLiteral("joinRoom"), chat);
    storyboard.registerSegue(JoinServersVC::storyboardID, QStringLiteral("joinHostedServer"), editRoom);

    storyboard.registerScreen(ChatVC::storyboardID, [] { return new ChatVC; });
    storyboard.registerSegue(ChatVC::storyboardID, QStringLiteral("ChatDetailSegue"), editRoom);
    storyboard.registerSegue(ChatVC::storyboardID, QStringLiteral("showRoomInfo"), roomEdit);

    storyboard.registerScreen(LoginVC::storyboardID, [] { return new LoginVC; });
    storyboard.registerScreen(SignupVC::storyboardID, [] { return new SignupVC; });
    storyboard.registerScreen(HelpVC::storyboardID, [] { return new HelpVC; });
    storyboard.registerSegue(LoginVC::storyboardID, QStringLiteral("segueSignUp"), SignupVC::storyboardID);

    // The side menu and the screens only it opens. "Chats" browses the rooms by category.
    const QString chats = QStringLiteral("ChatsVC");
    storyboard.registerScreen(SidePanelVC::storyboardID, [] { return new SidePanelVC; });
    storyboard.registerSegue(HomeVC::storyboardID, SidePanelVC::logoutSegueID, LoginVC::storyboardID);
    storyboard.registerScreen(chats, [] { return new RoomCategoryVC; });
    storyboard.registerSegue(chats, QStringLiteral("segueCategoryRooms"), RoomListVC::storyboardID);
    storyboard.registerScreen(HistoryVC::storyboardID, [] { return new HistoryVC; });
    storyboard.registerSegue(HistoryVC::storyboardID, QStringLiteral("joinRoom"), chat);
}
