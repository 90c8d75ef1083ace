#include "ScreenGallery.h"

#include "screens/rooms/AddRoomVC.h"
#include "screens/rooms/RoomEditVC.h"
#include "screens/rooms/RoomListVC.h"
#include "screens/social/LoginVC.h"
#include "screens/social/SignupVC.h"

// Add a row when a screen gets an alert or a sheet that shows without a network fault.
QList<ScreenGallery::Scene> ScreenGallery::scenes() {
    return {
        {LoginVC::storyboardID, QStringLiteral("empty-fields"),
         [](platform::Screen* screen) { qobject_cast<LoginVC*>(screen)->onBtnSigninTapped(); }},
        {SignupVC::storyboardID, QStringLiteral("empty-fields"),
         [](platform::Screen* screen) { qobject_cast<SignupVC*>(screen)->onBtnSignupTapped(); }},
        {RoomListVC::storyboardID, QStringLiteral("category-picker"),
         [](platform::Screen* screen) { qobject_cast<RoomListVC*>(screen)->onBtnCategoryTapped(); }},
        {AddRoomVC::storyboardID, QStringLiteral("empty-fields"),
         [](platform::Screen* screen) { qobject_cast<AddRoomVC*>(screen)->onClickDone(); }},
        {RoomEditVC::storyboardID, QStringLiteral("slot-picker"),
         [](platform::Screen* screen) { qobject_cast<RoomEditVC*>(screen)->onBtnSelSlots(); }},
    };
}
