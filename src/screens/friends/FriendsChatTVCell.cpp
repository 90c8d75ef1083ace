/*
 * Builds the row for one friend's chat room and fills it from a ChatRoom. The constructor lays out
 * three lines: the topic with the voice icon beside it, the host line with the fill count beside
 * it, and the friends count. setValue keeps the room and writes its fields into those labels.
 */
#include "screens/friends/FriendsChatTVCell.h"

#include "model/ChatRoom.h"
#include "platform/ui/ElidedLabel.h"
#include "platform/ui/FontStore.h"
#include "platform/ui/ImageView.h"
#include "screens/common/ListControls.h"

#include <QGridLayout>
#include <QLabel>

const QString FriendsChatTVCell::reuseIdentifier = QStringLiteral("ChatTVCell");

FriendsChatTVCell::FriendsChatTVCell()
    : platform::TableViewCell(reuseIdentifier), imgVoice_(iconView(this, 20)),
      lblTopic_(new platform::ElidedLabel(this)), lblHost_(new platform::ElidedLabel(this)),
      lblFriends_(new QLabel(this)), lblUsers_(new QLabel(this)) {
    setSelectionStyle(SelectionStyle::None);
    imgVoice_->setImageName(QStringLiteral("icon_voice_on.png"));
    lblTopic_->setFont(platform::FontStore::font(QStringLiteral("HelveticaNeue-Medium"), 17));
    for (QLabel* small : {lblHost_, lblFriends_, lblUsers_}) {
        small->setFont(platform::FontStore::font(QStringLiteral("HelveticaNeue-Light"), 13));
    }
    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(10, 4, 10, 4);
    layout->addWidget(lblTopic_, 0, 0);
    layout->addWidget(imgVoice_, 0, 1);
    layout->addWidget(lblHost_, 1, 0);
    layout->addWidget(lblUsers_, 1, 1);
    layout->addWidget(lblFriends_, 2, 0);
    // Column 0 takes all spare width, so the voice icon and the fill count keep their natural
    // width at the right edge.
    layout->setColumnStretch(0, 1);
}

void FriendsChatTVCell::setValue(std::shared_ptr<ChatRoom> room) {
    // The room is kept so currentRoom() can hand it back; chat refers into that stored pointer, so
    // room must not be null.
    currentRoom_ = std::move(room);
    const ChatRoom& chat = *currentRoom_;
    // A voice_enabled value that does not convert to true hides the icon.
    imgVoice_->setVisible(chat.voice_enabled().toBool());
    lblTopic_->setText(chat.topic());
    if (chat.fc_status() == QLatin1String("hosted")) {
        lblHost_->setText(QStringLiteral("hosted by %1").arg(chat.fc_user()));
    } else if (chat.fc_status() == QLatin1String("joined")) {
        lblHost_->setText(QStringLiteral("joined by %1").arg(chat.fc_user()));
    }
    // The number of friends in the room is not known here.
    lblFriends_->setText(QStringLiteral("%1").arg(0));
    // This is slots_filled over slots_; for example 3 filled of 8 shows "3/8". A value that does
    // not convert to an int shows as 0.
    lblUsers_->setText(QStringLiteral("%1/%2").arg(chat.slots_filled().toInt()).arg(chat.slots_().toInt()));
}
