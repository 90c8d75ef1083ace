/*
 * Builds a room list row from a ChatRoom. The constructor lays out labels with fixed fonts and a
 * voice icon once, and setValue fills them in for each room the row shows.
 */
#include "screens/rooms/RoomTVCell.h"

#include "model/ChatRoom.h"
#include "model/ChatUser.h"
#include "platform/ui/ElidedLabel.h"
#include "platform/ui/FontStore.h"
#include "platform/ui/ImageView.h"
#include "screens/common/RoomLists.h"

#include <QGridLayout>
#include <QLabel>

const QString RoomTVCell::reuseIdentifier = QStringLiteral("RoomTVCell");

RoomTVCell::RoomTVCell()
    : platform::TableViewCell(reuseIdentifier), imgVoice_(new platform::ImageView(this)),
      lblTopic_(new platform::ElidedLabel(this)), lblHost_(new platform::ElidedLabel(this)),
      lblFriends_(new QLabel(this)), lblUsers_(new QLabel(this)) {
    setSelectionStyle(SelectionStyle::None);
    imgVoice_->setFixedSize(20, 20);
    imgVoice_->setImageName(QStringLiteral("icon_voice_on.png"));
    lblTopic_->setFont(platform::FontStore::font(QStringLiteral("HelveticaNeue-Medium"), 17));
    lblHost_->setFont(platform::FontStore::font(QStringLiteral("HelveticaNeue-Light"), 13));
    lblFriends_->setFont(platform::FontStore::font(QStringLiteral("HelveticaNeue-Light"), 13));
    lblUsers_->setFont(platform::FontStore::font(QStringLiteral("HelveticaNeue-Light"), 13));
    // Row 0 holds the topic and the voice icon, and row 1 holds the host, friends and user count;
    // column 0 stretches and takes the spare width.
    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(kRowContentMargins);
    layout->addWidget(lblTopic_, 0, 0);
    layout->addWidget(imgVoice_, 0, 1);
    layout->addWidget(lblHost_, 1, 0);
    layout->addWidget(lblFriends_, 1, 1);
    layout->addWidget(lblUsers_, 1, 2);
    layout->setColumnStretch(0, 1);
}

// The room must not be null, because it is dereferenced straight away. The voice icon shows only
// when voice_enabled is true.
void RoomTVCell::setValue(std::shared_ptr<ChatRoom> room) {
    currentRoom_ = std::move(room);
    imgVoice_->setVisible(currentRoom_->voice_enabled().toBool());
    lblTopic_->setText(currentRoom_->topic());
    // A room with no host reads just "hosted by ", because hostDisplayName returns an empty
    // string.
    lblHost_->setText(QStringLiteral("hosted by %1").arg(hostDisplayName(*currentRoom_)));
    lblFriends_->setText(QString::number(0));
    // The count reads filled slots over all slots: for example, 3 filled of 4 gives "3/4".
    lblUsers_->setText(QStringLiteral("%1/%2")
                           .arg(currentRoom_->slots_filled().toInt())
                           .arg(currentRoom_->slots_().toInt()));
}
