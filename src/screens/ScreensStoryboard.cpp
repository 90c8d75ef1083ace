#include "screens/ScreensStoryboard.h"

#include "platform/ui/Storyboard.h"
#include "screens/rooms/AddRoomVC.h"
#include "screens/rooms/EditRoomVC.h"
#include "screens/rooms/JoinRoomsVC.h"
#include "screens/rooms/MyRoomsListVC.h"
#include "screens/rooms/RoomCategoryVC.h"
#include "screens/rooms/RoomEditVC.h"
#include "screens/rooms/RoomListVC.h"
#include "screens/social/HelpVC.h"
#include "screens/social/LoginVC.h"
#include "screens/social/PopoverVC.h"
#include "screens/social/SignupVC.h"

void registerScreens(platform::Storyboard& storyboard) {
    // Screens of other folders that these segues lead to, by their identifiers.
    const QString chat = QStringLiteral("ChatVC");

    storyboard.registerScreen(RoomCategoryVC::storyboardID, [] { return new RoomCategoryVC; });
    storyboard.registerScreen(RoomListVC::storyboardID, [] { return new RoomListVC; });
    storyboard.registerScreen(JoinRoomsVC::storyboardID, [] { return new JoinRoomsVC; });
    storyboard.registerSegue(RoomCategoryVC::storyboardID, QStringLiteral("segueCategoryRooms"),
                             RoomListVC::storyboardID);
    storyboard.registerSegue(RoomListVC::storyboardID, QStringLiteral("newRoom"), RoomEditVC::storyboardID);
    storyboard.registerSegue(RoomListVC::storyboardID, QStringLiteral("joinRoom"), chat);
    storyboard.registerSegue(JoinRoomsVC::storyboardID, QStringLiteral("joinRoom"), chat);

    // Hosting: the own rooms and their form, the room form by category, the in-room and settings screen.
    storyboard.registerScreen(MyRoomsListVC::storyboardID, [] { return new MyRoomsListVC; });
    storyboard.registerScreen(AddRoomVC::storyboardID, [] { return new AddRoomVC; });
    storyboard.registerScreen(RoomEditVC::storyboardID, [] { return new RoomEditVC; });
    storyboard.registerScreen(EditRoomVC::storyboardID, [] { return new EditRoomVC; });
    storyboard.registerScreen(PopoverVC::storyboardID, [] { return new PopoverVC; });
    storyboard.registerSegue(MyRoomsListVC::storyboardID, QStringLiteral("AddRoomSegue"),
                             AddRoomVC::storyboardID);
    storyboard.registerSegue(MyRoomsListVC::storyboardID, QStringLiteral("joinRoom"), chat);
    storyboard.registerSegue(AddRoomVC::storyboardID, QStringLiteral("inviteFriend"),
                             QStringLiteral("FriendsVC"));
    storyboard.registerSegue(EditRoomVC::storyboardID, QStringLiteral("inviteFriend"),
                             QStringLiteral("FriendsVC"));
    storyboard.registerSegue(EditRoomVC::storyboardID, QStringLiteral("banList"),
                             QStringLiteral("BanListVC"));
    storyboard.registerSegue(RoomEditVC::storyboardID, QStringLiteral("showUsers"),
                             QStringLiteral("UsersListVC"));
    // The lobby's settings and room form lead here.
    storyboard.registerSegue(chat, QStringLiteral("ChatDetailSegue"), EditRoomVC::storyboardID);
    storyboard.registerSegue(chat, QStringLiteral("showRoomInfo"), RoomEditVC::storyboardID);

    storyboard.registerScreen(LoginVC::storyboardID, [] { return new LoginVC; });
    storyboard.registerScreen(SignupVC::storyboardID, [] { return new SignupVC; });
    storyboard.registerScreen(HelpVC::storyboardID, [] { return new HelpVC; });
    storyboard.registerSegue(LoginVC::storyboardID, QStringLiteral("segueSignUp"), SignupVC::storyboardID);
}

namespace {
// The program links the whole screens library, so this runs before main.
const bool registered = (registerScreens(platform::Storyboard::main()), true);
} // namespace
