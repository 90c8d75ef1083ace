/*
 * Builds the header above each friend's room. The layout has the host's round picture spanning
 * three rows, the host's name with an online icon, a description line and a row of five star
 * icons. setValue fills the picture, name, icon and description from the room's host.
 */
#include "screens/friends/FriendsSectionTVCell.h"

#include "model/ChatRoom.h"
#include "model/ChatUser.h"
#include "platform/ui/ElidedLabel.h"
#include "platform/ui/FontStore.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/RemoteImageView.h"
#include "screens/common/ListControls.h"
#include "screens/common/RoomLists.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QUrl>

const QString FriendsSectionTVCell::reuseIdentifier = QStringLiteral("FriendsSectionTVCell");

namespace {
constexpr int kPictureSide = 60;
constexpr int kStarCount = 5;
constexpr qint64 kServerCategory = 1;
const QColor kBorderColour(62, 42, 32);
} // namespace

FriendsSectionTVCell::FriendsSectionTVCell()
    : platform::TableViewCell(reuseIdentifier), imgUser_(new platform::RemoteImageView(this)),
      imgStatus_(iconView(this, 12)), lblUserName_(new platform::ElidedLabel(this)),
      lblHostDescription_(new platform::ElidedLabel(this)) {
    setSelectionStyle(SelectionStyle::None);
    imgUser_->setFixedSize(kPictureSide, kPictureSide);
    imgUser_->setScaledContents(true);
    lblUserName_->setFont(platform::FontStore::font(QStringLiteral("HelveticaNeue-Medium"), 17));
    lblHostDescription_->setFont(platform::FontStore::font(QStringLiteral("HelveticaNeue-Light"), 13));
    auto* starRow = new QHBoxLayout;
    // The stars are kept in order, so stars_[0] is star(1).
    for (int number = 0; number < kStarCount; ++number) {
        stars_.append(iconView(this, 14));
        starRow->addWidget(stars_.last());
    }
    starRow->addStretch(1);
    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->addWidget(imgUser_, 0, 0, 3, 1);
    layout->addWidget(lblUserName_, 0, 1);
    layout->addWidget(imgStatus_, 0, 2);
    layout->addWidget(lblHostDescription_, 1, 1, 1, 2);
    layout->addLayout(starRow, 2, 1, 1, 2);
    // Column 1 takes all spare width, so the name and description stretch while the picture keeps
    // its fixed size.
    layout->setColumnStretch(1, 1);
}

// Numbers are 1-based: star(1) is stars_[0]. Zero, 6 or any value outside 1 to 5 gives null.
platform::ImageView* FriendsSectionTVCell::star(int number) const {
    return number >= 1 && number <= kStarCount ? stars_.at(number - 1) : nullptr;
}

void FriendsSectionTVCell::setValue(std::shared_ptr<ChatRoom> room) {
    hostUser_ = room->host();
    // The radius is half of the 60-pixel side, 30, which draws the picture as a circle.
    imgUser_->setCornerRadius(kPictureSide / 2.0);
    imgUser_->setBorder(1, kBorderColour);
    if (!hostUser_) {
        // An empty URL makes the view show the fallback image named here.
        imgUser_->setImageUrl(QUrl(), QStringLiteral("icon_user.jpeg"));
        lblUserName_->setText(QStringLiteral("User Name"));
        imgStatus_->setImageName(QStringLiteral("icon_online.png"));
        return;
    }
    imgUser_->setImageUrl(QUrl(hostUser_->image_url()), QStringLiteral("icon_user.jpeg"));
    lblUserName_->setText(hostDisplayName(*room));
    // Any status string other than "online" shows the offline icon.
    imgStatus_->setImageName(hostUser_->getOnlineStatusString() == QLatin1String("online")
                                 ? QStringLiteral("icon_online.png")
                                 : QStringLiteral("icon_offline.png"));
    // The description counts only this room: a server room gives "Servers: 1, Chats: 0" and any
    // other room gives "Servers: 0, Chats: 1".
    const bool server = room->category_id().toInt() == kServerCategory;
    lblHostDescription_->setText(
        QStringLiteral("Servers: %1, Chats: %2").arg(server ? 1 : 0).arg(server ? 0 : 1));
}
