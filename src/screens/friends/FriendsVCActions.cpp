// The friends screen's actions on one friend: the user actions popover of a tile, rating the friend and
// removing the friendship; and the add button.

#include "app/ScreenHelpers.h"
#include "backend/ChatAPIHandler.h"
#include "model/ChatUser.h"
#include "model/ChatUserFriend.h"
#include "platform/ui/RemoteImageView.h"
#include "platform/ui/Storyboard.h"
#include "screens/common/FriendCell.h"
#include "screens/common/PopoverVC.h"
#include "screens/common/UserRating.h"
#include "screens/friends/FriendsImport.h"
#include "screens/friends/FriendsVC.h"

#include <QJsonObject>
#include <QPointer>

namespace {
// The popover's brown background and its "Remove" button.
constexpr int kBrownBackground = 1;
constexpr int kRemoveTitle = 1;
// Ratings of friends are not given in a room.
constexpr int kNoRoom = 0;
} // namespace

void FriendsVC::addFriends() {
    import_->addFriends();
}

void FriendsVC::didSelectItem(platform::CollectionView& view, int item) {
    auto* popover =
        qobject_cast<PopoverVC*>(platform::Storyboard::main().instantiate(PopoverVC::storyboardID));
    if (!popover || item >= currentFriends_.size()) {
        delete popover;
        return;
    }
    const std::shared_ptr<ChatUser> user = currentFriends_.at(item)->info();
    popover->setBackground(kBrownBackground);
    popover->setActionButtonTitle(kRemoveTitle);
    popover->removeActionView();
    popover->setDelegate(this);
    popover->setRating(user ? static_cast<int>(user->getTotalRatings()) : 0);

    auto* cell = static_cast<FriendCell*>(view.cellForItem(item));
    popover->presentFromView(cell ? static_cast<QWidget*>(cell->mImageFriend()) : &view,
                             PopoverVC::kHeightWithoutUserActions);
    currentUser_ = user;
}

void FriendsVC::onRatingSet(int rating) {
    // A friend without an account has no user to rate.
    rateUser(this, currentUser_, rating, kNoRoom);
}

void FriendsVC::onAction() {
    // A friend without an account has no user id to remove.
    if (!currentUser_) {
        return;
    }
    showLoadingView(this);
    QPointer<FriendsVC> self(this);
    ChatAPIHandler::sharedAPIClient().removeFriend(
        currentUser_->id().json().toVariant(),
        [self](const QJsonValue& data) {
            if (self) {
                removeLoadingView(self);
                self->processFriendsList(data);
            }
        },
        [self](const BackendError& error) {
            if (self) {
                removeLoadingView(self);
                showAlert(self, QStringLiteral("ERROR"), error, QStringLiteral("OK"));
            }
        });
}
