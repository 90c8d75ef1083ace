#include "screens/ScreensStoryboard.h"

#include "platform/ui/Storyboard.h"
#include "screens/lobby/ChatVC.h"
#include "screens/rooms/JoinRoomsVC.h"
#include "screens/rooms/RoomCategoryVC.h"
#include "screens/rooms/RoomListVC.h"
#include "screens/social/HelpVC.h"
#include "screens/social/LoginVC.h"
#include "screens/social/SignupVC.h"

void registerScreens(platform::Storyboard& storyboard) {
    // Screens of other folders that these segues lead to, by their identifiers.
    const QString chat = QStringLiteral("ChatVC");
    const QString roomEdit = QStringLiteral("RoomEditVC");
    const QString editRoom = QStringLiteral("EditRoomVC");

    storyboard.registerScreen(RoomCategoryVC::storyboardID, [] { return new RoomCategoryVC; });
    storyboard.registerScreen(RoomListVC::storyboardID, [] { return new RoomListVC; });
    storyboard.registerScreen(JoinRoomsVC::storyboardID, [] { return new JoinRoomsVC; });
    storyboard.registerSegue(RoomCategoryVC::storyboardID, QStringLiteral("segueCategoryRooms"),
                             RoomListVC::storyboardID);
    storyboard.registerSegue(RoomListVC::storyboardID, QStringLiteral("newRoom"), roomEdit);
    storyboard.registerSegue(RoomListVC::storyboardID, QStringLiteral("joinRoom"), chat);
    storyboard.registerSegue(JoinRoomsVC::storyboardID, QStringLiteral("joinRoom"), chat);

    // Named here: this runs before main, when another file's statics may not be made yet.
    storyboard.registerScreen(chat, [] { return new ChatVC; });
    storyboard.registerSegue(chat, QStringLiteral("ChatDetailSegue"), editRoom);
    storyboard.registerSegue(chat, QStringLiteral("showRoomInfo"), roomEdit);

    storyboard.registerScreen(LoginVC::storyboardID, [] { return new LoginVC; });
    storyboard.registerScreen(SignupVC::storyboardID, [] { return new SignupVC; });
    storyboard.registerScreen(HelpVC::storyboardID, [] { return new HelpVC; });
    storyboard.registerSegue(LoginVC::storyboardID, QStringLiteral("segueSignUp"), SignupVC::storyboardID);
}

namespace {
// The program links the whole screens library, so this runs before main.
const bool registered = (registerScreens(platform::Storyboard::main()), true);
} // namespace
