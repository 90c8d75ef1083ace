// The friends screen's actions on one friend: the user actions popover of a tile, rating the friend and
// removing the friendship; and the add button.

#include "app/ScreenHelpers.h"
#include "backend/CacheController.h"
#include "backend/ChatAPIHandler.h"
#include "model/ChatRatingMetaInfo.h"
#include "model/ChatUser.h"
#include "model/ChatUserFriend.h"
#include "model/JsonMapper.h"
#include "platform/ui/PopoverController.h"
#include "platform/ui/RemoteImageView.h"
#include "platform/ui/Storyboard.h"
#include "screens/social/FriendCell.h"
#include "screens/social/FriendsVC.h"
#include "screens/social/PopoverVC.h"

#include <QJsonObject>
#include <QPointer>

namespace {
// The popover's fill, a dark green.
const QColor kPopoverTint = QColor::fromRgbF(0.18f, 0.30f, 0.03f);
// The popover's brown background and its "Remove" button.
constexpr int kBrownBackground = 1;
constexpr int kRemoveTitle = 1;
// Ratings of friends are not given in a room.
constexpr int kNoRoom = 0;
} // namespace

void FriendsVC::addFriends() {
    performSegue(addFriendSegue, barBtnAddFriends_);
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

    auto* container = new platform::PopoverController(popover);
    container->setContentSize(QSize(PopoverVC::kWidth, PopoverVC::kHeightWithoutUserActions));
    container->setTintColor(kPopoverTint);
    auto* cell = static_cast<FriendCell*>(view.cellForItem(item));
    container->presentFromView(cell ? static_cast<QWidget*>(cell->mImageFriend()) : &view, true);
    currentUser_ = user;
}

void FriendsVC::onRatingSet(int rating) {
    const RecordList<ChatRatingMetaInfo>& kinds = CacheController::getInstance().ratings();
    // A friend without an account has no user to rate; without a kind of rating there is nothing to give.
    const std::shared_ptr<ChatUser> user = currentUser_;
    if (!user || kinds.isEmpty()) {
        return;
    }
    showLoadingView(this);
    QPointer<FriendsVC> self(this);
    ChatAPIHandler::sharedAPIClient().rate(
        user->id().json().toVariant(), kinds.first()->id().json().toVariant(), rating, kNoRoom,
        [self, user](const QJsonValue& data) {
            if (const auto rated = JsonMapper::recordFromJson<ChatUser>(data.toObject())) {
                user->ratings.set(rated->ratings());
            }
            if (self) {
                removeLoadingView(self);
            }
        },
        [self](const QString&) {
            if (self) {
                removeLoadingView(self);
            }
        });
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
        [self](const QString& error) {
            if (self) {
                removeLoadingView(self);
                showAlert(self, QStringLiteral("ERROR"), error, QStringLiteral("OK"));
            }
        });
}
