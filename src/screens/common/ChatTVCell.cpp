/*
 * The constructor builds every widget parented to the cell in a four-row grid: online icon, title
 * and voice icon; description; host and user count; stars and the phone-type and network icons.
 * setValue fills them from a ChatRoom and keeps it. The full-room mask is a translucent overlay
 * that resizeEvent stretches over the cell and setUserFull shows or hides.
 */
#include "screens/common/ChatTVCell.h"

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

const QString ChatTVCell::reuseIdentifier = QStringLiteral("ChatTVCell");

// The online icon is 12 points; the other icons are 20.
ChatTVCell::ChatTVCell()
    : platform::TableViewCell(reuseIdentifier), txtTitle_(new platform::ElidedLabel(this)),
      txtDescription_(new platform::ElidedLabel(this)), txtOwner_(new platform::ElidedLabel(this)),
      lblUsers_(new QLabel(this)), icoVoice_(iconView(this, 20)), icoOnline_(iconView(this, 12)),
      icoPhoneType_(iconView(this, 20)), icoNetwork_(iconView(this, 20)), stars_(new StarRow(this)),
      maskChatFull_(new QWidget(this)) {
    setSelectionStyle(SelectionStyle::None);
    txtTitle_->setFont(platform::FontStore::font(QStringLiteral("HelveticaNeue-Medium"), 17));
    txtDescription_->setFont(platform::FontStore::font(QStringLiteral("HelveticaNeue-Light"), 13));
    txtOwner_->setFont(platform::FontStore::font(QStringLiteral("HelveticaNeue-Light"), 13));
    lblUsers_->setFont(platform::FontStore::font(QStringLiteral("HelveticaNeue-Light"), 13));
    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(icoOnline_, 0, 0);
    layout->addWidget(txtTitle_, 0, 1);
    layout->addWidget(icoVoice_, 0, 2);
    layout->addWidget(txtDescription_, 1, 1, 1, 2);
    layout->addWidget(txtOwner_, 2, 1);
    layout->addWidget(lblUsers_, 2, 2);
    layout->addWidget(stars_, 3, 1);
    auto* icons = new QHBoxLayout;
    icons->addWidget(icoPhoneType_);
    icons->addWidget(icoNetwork_);
    layout->addLayout(icons, 3, 2);
    layout->setColumnStretch(1, 1);
    // A plain QWidget paints its style-sheet background only with this attribute; without it the
    // mask would be invisible.
    maskChatFull_->setAttribute(Qt::WA_StyledBackground);
    maskChatFull_->setStyleSheet(QStringLiteral("background: rgba(0, 0, 0, 100);"));
    maskChatFull_->hide();
}

void ChatTVCell::resizeEvent(QResizeEvent* event) {
    platform::TableViewCell::resizeEvent(event);
    // The mask tracks every resize and is raised above the other children so that it covers the
    // whole row.
    maskChatFull_->setGeometry(rect());
    maskChatFull_->raise();
}

void ChatTVCell::setValue(std::shared_ptr<ChatRoom> room) {
    currentRoom_ = std::move(room);
    // The room is dereferenced, so a null room must not be passed.
    const ChatRoom& chat = *currentRoom_;
    icoVoice_->setImageName(chat.voice_enabled().toBool() ? QStringLiteral("icon_voice_on.png")
                                                          : QStringLiteral("icon_voice_off.png"));
    // Only status 1 counts as open; any other value shows the offline icon.
    icoOnline_->setImageName(chat.status().toInt() == 1 ? QStringLiteral("icon_online.png")
                                                        : QStringLiteral("icon_offline.png"));
    txtTitle_->setText(chat.topic());
    txtOwner_->setText(QStringLiteral("Hosted by %1").arg(hostDisplayName(chat)));
    txtDescription_->setText(chat.desc());
    // For 3 filled of 3 places the label reads "3/3" and the mask shows; 2 of 3 hides it. Since
    // only equality is tested, 0 of 0 also shows the mask.
    const qint64 filled = chat.slots_filled().toInt();
    const qint64 places = chat.slots_().toInt();
    lblUsers_->setText(QStringLiteral("%1/%2").arg(filled).arg(places));
    // A reused cell may have shown a full room before.
    setUserFull(filled == places);
    const std::shared_ptr<ChatUser> host = chat.host();
    // A room with no host shows zero stars.
    setStarValue(host ? StarRow::valueForRating(host->getTotalRatings()) : 0);
}

void ChatTVCell::setStarValue(int value) {
    stars_->setStarValue(value);
}

platform::ImageView* ChatTVCell::star(int number) const {
    return stars_->star(number);
}

void ChatTVCell::setUserFull(bool full) {
    maskChatFull_->setVisible(full);
}
