/*
 * A swipeable cell showing a room's topic above its description, with three fixed-size icons to
 * the right of the topic. setValue chooses each icon's image from one flag of the room.
 */
#include "screens/servers/MyRoomTVCell.h"

#include "model/ChatRoom.h"
#include "platform/ui/ElidedLabel.h"
#include "platform/ui/FontStore.h"
#include "platform/ui/ImageView.h"

#include <QGridLayout>
#include <QLabel>

const QString MyRoomTVCell::reuseIdentifier = QStringLiteral("MyRoomTVCell");

namespace {
constexpr int kIconSide = 20;
} // namespace

MyRoomTVCell::MyRoomTVCell()
    : platform::SwipeableTableViewCell(reuseIdentifier), imgVoiceEnabled_(new platform::ImageView),
      imgPrivateEnabled_(new platform::ImageView), imgModeEnabled_(new platform::ImageView),
      lblTopic_(new platform::ElidedLabel), lblHostInfo_(new platform::ElidedLabel) {
    // Tapping the cell gives no selection highlight.
    setSelectionStyle(SelectionStyle::None);
    lblTopic_->setFont(platform::FontStore::font(QStringLiteral("HelveticaNeue-Medium"), 17));
    lblHostInfo_->setFont(platform::FontStore::font(QStringLiteral("HelveticaNeue-Light"), 13));
    auto* layout = new QGridLayout(contentView());
    layout->setContentsMargins(10, 4, 10, 4);
    layout->addWidget(lblTopic_, 0, 0);
    // The description spans all four columns, under both the topic and the icons.
    layout->addWidget(lblHostInfo_, 1, 0, 1, 4);
    int column = 1;
    for (platform::ImageView* icon : {imgVoiceEnabled_, imgPrivateEnabled_, imgModeEnabled_}) {
        icon->setFixedSize(kIconSide, kIconSide);
        // The three icons take columns 1 to 3, in the order listed.
        layout->addWidget(icon, 0, column++);
    }
    // Only column 0 stretches, so the topic takes the spare width and the icons stay at the right
    // edge.
    layout->setColumnStretch(0, 1);
}

void MyRoomTVCell::setValue(std::shared_ptr<ChatRoom> room) {
    // The room is dereferenced right after, so it must not be null.
    currentRoom_ = std::move(room);
    imgVoiceEnabled_->setImageName(currentRoom_->survival().toBool() ? QStringLiteral("icon_survival.png")
                                                                     : QStringLiteral("icon_creative.png"));
    // A public room shows the "private off" image, and any other room shows "private on".
    imgPrivateEnabled_->setImageName(currentRoom_->public_().toBool()
                                         ? QStringLiteral("icon_private_off.png")
                                         : QStringLiteral("icon_private_on.png"));
    imgModeEnabled_->setImageName(currentRoom_->voice_enabled().toBool()
                                      ? QStringLiteral("icon_voice_on.png")
                                      : QStringLiteral("icon_voice_off.png"));
    lblTopic_->setText(currentRoom_->topic());
    lblHostInfo_->setText(currentRoom_->desc());
}
