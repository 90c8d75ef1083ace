/*
 * Decides edit rights for the signed-in user. There are none without an app delegate or a user;
 * otherwise the room's host may edit, and so may a user whose permission maps to the cached edit
 * level.
 */
#include "screens/common/RoomRights.h"

#include "app/AppDelegate.h"
#include "backend/CacheController.h"
#include "model/ChatRoom.h"
#include "model/ChatUser.h"

namespace {
// The room-edit level that lets a guest edit the room.
constexpr qint64 kEditAllowed = 2;
} // namespace

bool signedInUserMayEditRoom(const ChatRoom& room) {
    const AppDelegate* app = getAppDelegate();
    const std::shared_ptr<ChatUser> me = app ? app->userLoggedIn() : nullptr;
    if (!me) {
        return false;
    }
    const std::shared_ptr<ChatUser> host = room.host();
    return (host && me->isEqualToUser(*host)) ||
           CacheController::getInstance().getChatRoomEditablePermission(me->permission()) == kEditAllowed;
}
