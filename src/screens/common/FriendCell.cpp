/*
 * A tile of the friend grid, 80 wide: picture, online dot, name below, and a check mark used for
 * picking, all at fixed positions. setValue fills it from a friend entry and setUserValue from a
 * user; a null value to either makes the "Add Friends" tile. setSelected ties the check to
 * selection only for tiles filled through setValue.
 */
#include "screens/common/FriendCell.h"

#include "model/ChatUser.h"
#include "model/ChatUserFriend.h"
#include "platform/ui/ElidedLabel.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/RemoteImageView.h"

#include <QLabel>
#include <QUrl>

const QString FriendCell::checkImage = QStringLiteral("icon_check_green.png");

namespace {
constexpr int kPictureSide = 50;
const QString kUserPlaceholder = QStringLiteral("icon_user.jpeg");
const QColor kBorderColour(62, 42, 32);
const QColor kNameColour(62, 42, 30);

// Falls back to the name only when the alias is null; an empty alias shows an empty name.
QString displayName(const ChatUser& user) {
    const QString alias = user.alias();
    return alias.isNull() ? user.name() : alias;
}

void setNameColour(QLabel* label, const QColor& colour) {
    label->setStyleSheet(QStringLiteral("color: %1;").arg(colour.name()));
}
} // namespace

FriendCell::FriendCell(const QString& reuseIdentifier)
    : platform::CollectionViewCell(reuseIdentifier), mImageFriend_(new platform::RemoteImageView(this)),
      mImageStatus_(new platform::ImageView(this)), mTextName_(new platform::ElidedLabel(this)),
      mImagePicked_(new platform::ImageView(this)) {
    // The picture spans 15 to 65 horizontally; the status dot sits at its top-right corner and the
    // check overlaps its bottom-right corner.
    mImageFriend_->setGeometry(15, 5, kPictureSide, kPictureSide);
    mImageFriend_->setScaledContents(true);
    mImageStatus_->setGeometry(58, 5, 12, 12);
    mImagePicked_->setGeometry(55, 40, 18, 18);
    mTextName_->setGeometry(0, 60, 80, 34);
    mTextName_->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    mTextName_->setWordWrap(true);
}

// A radius of half the 50-point side, 25, makes the square picture a circle.
void FriendCell::roundPicture() {
    mImageFriend_->setCornerRadius(kPictureSide / 2.0);
    mImageFriend_->setBorder(1, kBorderColour);
    setNameColour(mTextName_, kNameColour);
}

// Clears the rounding and border so a reused tile does not keep the look of a friend shown before.
void FriendCell::showAddFriendTile() {
    mImageFriend_->setImageUrl(QUrl(), QStringLiteral("btn_add_friend.png"));
    mImageFriend_->setCornerRadius(0);
    mImageFriend_->setBorder(0, QColor());
    mTextName_->setText(QStringLiteral("Add Friends"));
    setNameColour(mTextName_, Qt::gray);
    mImageStatus_->setImageName(QString());
}

void FriendCell::setValue(std::shared_ptr<ChatUserFriend> entry) {
    const std::shared_ptr<ChatUser> user = entry ? entry->info() : nullptr;
    // The check is set here for a null entry or a user without an id, before the add tile is
    // chosen; setValue never clears it, only setSelected does.
    if (!user || user->id().isEmpty()) {
        showCheck();
    }
    if (!entry) {
        showAddFriendTile();
        return;
    }
    friend_ = std::move(entry);
    roundPicture();
    if (user) {
        mImageFriend_->setImageUrl(QUrl(user->image_url()), kUserPlaceholder);
        mTextName_->setText(displayName(*user));
        // Online needs both a mode other than "not-joined" and the user's status string "online".
        const bool online = friend_->mode() != QLatin1String("not-joined") &&
                            user->getOnlineStatusString() == QLatin1String("online");
        mImageStatus_->setImageName(online ? QStringLiteral("icon_online.png")
                                           : QStringLiteral("icon_offline.png"));
        return;
    }
    // Only an empty address means no picture; a missing one shows the placeholder.
    const QString picture = friend_->image_url();
    mImageFriend_->setImageUrl(QUrl(picture),
                               !picture.isNull() && picture.isEmpty() ? QString() : kUserPlaceholder);
    // An entry without user info shows its own name and is always shown offline.
    mTextName_->setText(friend_->name());
    mImageStatus_->setImageName(QStringLiteral("icon_offline.png"));
}

void FriendCell::setUserValue(std::shared_ptr<ChatUser> user) {
    if (!user) {
        showAddFriendTile();
        return;
    }
    chatUser_ = std::move(user);
    // With a null address the picture is left as it was before.
    if (!chatUser_->image_url().isNull()) {
        mImageFriend_->setImageUrl(QUrl(chatUser_->image_url()), kUserPlaceholder);
    }
    roundPicture();
    mTextName_->setText(displayName(*chatUser_));
    // Only 1 counts as online.
    mImageStatus_->setImageName(chatUser_->online().toInt() == 1 ? QStringLiteral("icon_online.png")
                                                                 : QStringLiteral("icon_offline.png"));
}

void FriendCell::showCheck() {
    mImagePicked_->setImageName(checkImage);
}

void FriendCell::setSelected(bool selected) {
    platform::CollectionViewCell::setSelected(selected);
    // Without a stored friend entry, selection leaves the check as it is.
    if (friend_) {
        mImagePicked_->setImageName(selected ? checkImage : QString());
    }
}
