/*
 * Builds and fills one row of the server list. The constructor lays out a grid: the online dot,
 * title and fill count on top, the description below them, then the host name beside the star
 * rating, and the strip of six flag icons at the bottom. setValue keeps the room and turns each of
 * its flags into one of two image names through imageFor.
 */
#include "screens/servers/ServerTVCell.h"

#include "model/ChatRoom.h"
#include "model/ChatUser.h"
#include "platform/ui/ElidedLabel.h"
#include "platform/ui/FontStore.h"
#include "platform/ui/ImageView.h"
#include "screens/common/ListControls.h"
#include "screens/common/RoomLists.h"
#include "screens/common/StarRow.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>

const QString ServerTVCell::reuseIdentifier = QStringLiteral("ServerTVCell");

namespace {

// Side in pixels of the six flag icons and of the smaller online dot.
constexpr int kIconSide = 20;
constexpr int kOnlineSide = 12;

QString imageFor(bool condition, const char* whenTrue, const char* whenFalse) {
    return QString::fromLatin1(condition ? whenTrue : whenFalse);
}

} // namespace

ServerTVCell::ServerTVCell()
    : platform::TableViewCell(reuseIdentifier), txtTitle_(new platform::ElidedLabel(this)),
      txtDescription_(new platform::ElidedLabel(this)), txtOwner_(new platform::ElidedLabel(this)),
      lblUsers_(new QLabel(this)), icoVol_(iconView(this, kIconSide)), icoPrivate_(iconView(this, kIconSide)),
      icoRobot_(iconView(this, kIconSide)), icoGameMode_(iconView(this, kIconSide)),
      icoNetwork_(iconView(this, kIconSide)), icoPhoneType_(iconView(this, kIconSide)),
      icoOnline_(iconView(this, kOnlineSide)), stars_(new StarRow(this)) {
    setSelectionStyle(SelectionStyle::None);
    txtTitle_->setFont(platform::FontStore::font(QStringLiteral("HelveticaNeue-Medium"), 17));
    for (QLabel* label : {txtDescription_, txtOwner_, lblUsers_}) {
        label->setFont(platform::FontStore::font(QStringLiteral("HelveticaNeue-Light"), 13));
    }
    auto* icons = new QHBoxLayout;
    icons->setSpacing(4);
    for (platform::ImageView* icon :
         {icoVol_, icoPrivate_, icoRobot_, icoGameMode_, icoNetwork_, icoPhoneType_}) {
        icons->addWidget(icon);
    }
    icons->addStretch(1);
    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(8, 4, 8, 4);
    layout->setVerticalSpacing(2);
    layout->addWidget(icoOnline_, 0, 0);
    layout->addWidget(txtTitle_, 0, 1);
    layout->addWidget(lblUsers_, 0, 2, Qt::AlignRight);
    layout->addWidget(txtDescription_, 1, 1, 1, 2);
    layout->addWidget(txtOwner_, 2, 1);
    layout->addWidget(stars_, 2, 2);
    layout->addLayout(icons, 3, 1, 1, 2);
    // Only the title column stretches, so the dot and the right-hand column keep their natural
    // widths.
    layout->setColumnStretch(1, 1);
}

void ServerTVCell::setValue(std::shared_ptr<ChatRoom> room) {
    currentRoom_ = std::move(room);
    // room must not be null, since it is dereferenced at once.
    const ChatRoom& server = *currentRoom_;
    txtTitle_->setText(server.topic());
    txtDescription_->setText(server.desc());
    txtOwner_->setText(QStringLiteral("Hosted By ") + hostDisplayName(server));
    icoVol_->setImageName(
        imageFor(server.voice_enabled().toBool(), "icon_voice_on.png", "icon_voice_off.png"));
    icoPrivate_->setImageName(
        imageFor(server.public_().toBool(), "icon_private_off.png", "icon_private_on.png"));
    icoRobot_->setImageName(imageFor(server.bot().toBool(), "icon_robot_on.png", "icon_robot_off.png"));
    icoGameMode_->setImageName(
        imageFor(server.survival().toBool(), "icon_survival.png", "icon_creative.png"));
    icoNetwork_->setImageName(imageFor(server.wifi().toBool(), "icon_wifi.png", "icon_3g.png"));
    icoPhoneType_->setImageName(
        imageFor(server.phone_type().toInt() != 0, "icon_ipad.png", "icon_iphone.png"));
    // Only status 1 counts as online; every other value shows offline.
    icoOnline_->setImageName(imageFor(server.status().toInt() == 1, "icon_online.png", "icon_offline.png"));
    lblUsers_->setText(
        QStringLiteral("%1/%2").arg(server.slots_filled().toInt()).arg(server.slots_().toInt()));
    const std::shared_ptr<ChatUser> host = server.host();
    // A room without a host shows the value 0.
    setStarValue(host ? StarRow::valueForRating(host->getTotalRatings()) : 0);
}

void ServerTVCell::setStarValue(int value) {
    stars_->setStarValue(value);
}

platform::ImageView* ServerTVCell::star(int number) const {
    return stars_->star(number);
}
