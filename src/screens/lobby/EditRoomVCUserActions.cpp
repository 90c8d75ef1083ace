// The user actions of the in-room and room-settings screen: the popover of another user's tile, with rating,
// the friend request and, for the room's host, kick, ban and un-ban.

#include "app/AppDelegate.h"
#include "app/ScreenHelpers.h"
#include "backend/CacheController.h"
#include "backend/ChatAPIHandler.h"
#include "lobby/ChatController.h"
#include "model/ChatRatingValue.h"
#include "model/ChatRoom.h"
#include "model/ChatSocialType.h"
#include "model/ChatUser.h"
#include "model/ChatUserPermission.h"
#include "model/JsonMapper.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/PopoverController.h"
#include "platform/ui/Storyboard.h"
#include "screens/common/PopoverVC.h"
#include "screens/common/UserRating.h"
#include "screens/lobby/EditRoomVC.h"

#include <QJsonArray>
#include <QPointer>

namespace {

// Only a null alias falls back to the name; an empty but non-null alias is returned as it is.
QString displayName(const ChatUser& user) {
    return user.alias().isNull() ? user.name() : user.alias();
}

// The session's room id, or an invalid QVariant when there is no app delegate or no current room.
QVariant currentChatRoomId() {
    const AppDelegate* app = getAppDelegate();
    const std::shared_ptr<ChatRoom> room = app ? app->currentChatRoom() : nullptr;
    return room ? room->id().json().toVariant() : QVariant();
}

// A user counts as banned when their permission, read as an int, equals the id of the permission
// cached under type 0; an empty permission or no such cached permission gives false.
bool isBanned(const ChatUser& user) {
    const auto ban = CacheController::getInstance().getPermissionFromType(0);
    return ban && !user.permission().isEmpty() && user.permission().toInt() == ban->id().toInt();
}

} // namespace

void EditRoomVC::showUserActions(const std::shared_ptr<ChatUser>& user, QWidget* anchor) {
    // currentUser_ is set before the checks, so tapping a null or the signed-in user's own tile
    // still replaces it, with no popover shown.
    currentUser_ = user;
    const AppDelegate* app = getAppDelegate();
    const std::shared_ptr<ChatUser> me = app ? app->userLoggedIn() : nullptr;
    if (!user || (me && user->isEqualToUser(*me))) {
        return;
    }
    auto* popover =
        qobject_cast<PopoverVC*>(platform::Storyboard::main().instantiate(PopoverVC::storyboardID));
    if (!popover) {
        return;
    }
    // The popover opens with a zero rating; the request below fills in the real one only if the
    // popover still exists when it answers.
    popover->setBackground(0);
    popover->setActionButtonTitle(0);
    popover->setDelegate(this);
    popover->setRating(0);

    showLoadingView(this);
    QPointer<EditRoomVC> self(this);
    QPointer<PopoverVC> shown(popover);
    ChatAPIHandler::sharedAPIClient().getMyRating(
        user->id().json().toVariant(),
        [self, shown](const QJsonValue& data) {
            const RecordList<ChatRatingValue> ratings =
                JsonMapper::recordsFromJson<ChatRatingValue>(data.toArray());
            if (shown && !ratings.isEmpty()) {
                // Only the first rating record counts, its total value cast to int.
                shown->setRating(static_cast<int>(ratings.first()->rating_total_value().toInt()));
            }
            if (self) {
                removeLoadingView(self);
            }
        },
        [self](const BackendError&) {
            if (self) {
                removeLoadingView(self);
            }
        });

    // The ban button's title follows the cached ban state; users who do not host lose the action
    // view and get the shorter popover height.
    popover->setBanButtonTitle(isBanned(*user));
    int height = PopoverVC::kHeightWithUserActions;
    if (!signedInUserHosts()) {
        popover->removeActionView();
        height = PopoverVC::kHeightWithoutUserActions;
    }
    currentPopover_ = popover->presentFromView(anchor, height);
}

void EditRoomVC::onRatingSet(int rating) {
    rateUser(this, currentUser_, rating, currentChatRoomId());
}

void EditRoomVC::removeUser(const std::shared_ptr<ChatUser>& user) {
    // removeAll drops every entry holding this same user object, then the grid reloads.
    currentUsers_.removeAll(user);
    colUsers_->reloadData();
    // The popover of a user who has left points at a tile that is gone.
    if (currentPopover_ && user == currentUser_) {
        currentPopover_->dismissPopoverAnimated(true);
    }
}

void EditRoomVC::onKickUser() {
    if (!signedInUserHosts()) {
        showAlert(this, QStringLiteral("Permission"),
                  QStringLiteral("You don't have enough permission to do the action"), QStringLiteral("OK"));
        return;
    }
    if (!currentUser_) {
        return;
    }
    // The user is taken off the grid at once, without waiting for any answer to the kick message.
    ChatController::getInstance().sendKickUser(currentUser_->session_id(), displayName(*currentUser_));
    removeUser(currentUser_);
}

void EditRoomVC::onBanUser() {
    if (!signedInUserHosts()) {
        showAlert(this, QStringLiteral("Permission"),
                  QStringLiteral("You don't have enough permission to do the action"), QStringLiteral("OK"));
        return;
    }
    // A copy of the user is kept so the callbacks act on this user even if another tile replaces
    // currentUser_ while the request runs.
    const std::shared_ptr<ChatUser> user = currentUser_;
    if (!user) {
        return;
    }
    // A ban, or lifting the ban the user has.
    const std::shared_ptr<ChatUserPermission> permission =
        CacheController::getInstance().getPermissionFromType(isBanned(*user) ? 1 : 0);
    if (!permission) {
        return;
    }
    showLoadingView(this);
    QPointer<EditRoomVC> self(this);
    const ModelValue permissionId = permission->id();
    ChatAPIHandler::sharedAPIClient().setUserPermission(
        user->id().json().toVariant(), currentChatRoomId(), permissionId.json().toVariant(),
        [self, user, permissionId](const QJsonValue&) {
            // The local permission and the kick happen even when the screen is gone; only the grid
            // update needs the screen.
            user->permission.set(permissionId);
            // Banned or let back, the user leaves the lobby and comes in again under the new permission.
            ChatController::getInstance().sendKickUser(user->session_id(), displayName(*user));
            if (!self) {
                return;
            }
            removeLoadingView(self);
            self->removeUser(user);
        },
        [self](const BackendError& error) {
            if (self) {
                removeLoadingView(self);
                // A backend error with null text is shown as the generic error text instead.
                showAlert(self, QStringLiteral("ERROR"),
                          error.text().isNull() ? BackendError(ChatAPIHandler::genericErrorText) : error,
                          QStringLiteral("OK"));
            }
        });
}

void EditRoomVC::onAction() {
    // The loading view goes up first and is taken down on every path while the screen exists,
    // including a missing in-app social type or no selected user.
    showLoadingView(this);
    const std::shared_ptr<ChatSocialType> inApp =
        CacheController::getInstance().getSocialTypeFromStringId(QStringLiteral("in-app"));
    if (!inApp || !currentUser_) {
        removeLoadingView(this);
        return;
    }
    QPointer<EditRoomVC> self(this);
    ChatAPIHandler::sharedAPIClient().addFriends(
        {currentUser_->id().json().toVariant()}, inApp->id().json().toVariant(),
        [self](const QJsonValue&) {
            if (!self) {
                return;
            }
            removeLoadingView(self);
            // The popover is closed only after the backend accepts the request; on failure it
            // stays open and no alert is shown.
            if (self->currentPopover_) {
                self->currentPopover_->dismissPopoverAnimated(true);
            }
            // Nothing on this screen changes when the request goes out: say that it did, in the words the
            // friends list uses for a request sent.
            showAlert(self, QStringLiteral("Friend Request"), QStringLiteral("Invitation Sent"),
                      QStringLiteral("OK"));
        },
        [self](const BackendError&) {
            if (self) {
                removeLoadingView(self);
            }
        });
}
