#include "ScreenGallery.h"
#include "screens/account/LoginVC.h"
#include "screens/account/SignupVC.h"
#include "screens/friends/FriendsVC.h"
#include "screens/rooms/RoomEditVC.h"
#include "screens/rooms/RoomListVC.h"
#include "screens/servers/AddRoomVC.h"

namespace {

// A scene that calls one action of the screen's class.
template <typename Screen> ScreenGallery::Scene sceneOf(const QString& name, void (Screen::*action)()) {
    return {Screen::storyboardID, name,
            [action](platform::Screen* screen) { (qobject_cast<Screen*>(screen)->*action)(); }};
}

} // namespace

// Add a row when a screen gets an alert or a sheet that shows without a network fault.
QList<ScreenGallery::Scene> ScreenGallery::scenes() {
    return {
        sceneOf(QStringLiteral("empty-fields"), &LoginVC::onBtnSigninTapped),
        sceneOf(QStringLiteral("empty-fields"), &SignupVC::onBtnSignupTapped),
        sceneOf(QStringLiteral("category-picker"), &RoomListVC::onBtnCategoryTapped),
        sceneOf(QStringLiteral("empty-topic"), &AddRoomVC::onClickDone),
        sceneOf(QStringLiteral("pick-friends-from"), &FriendsVC::addFriends),
        sceneOf(QStringLiteral("empty-topic"), &RoomEditVC::newRoom),
        sceneOf(QStringLiteral("category-picker"), &RoomEditVC::onBtnSelCategory),
        sceneOf(QStringLiteral("slot-picker"), &RoomEditVC::onBtnSelSlots),
    };
}
