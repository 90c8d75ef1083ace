/*
 * Draws one room as a row. It shows an online dot, the topic, a voice icon, the description, the
 * host, filled and total places, stars from the host's rating, and phone and network icons. A
 * translucent dark mask covers the whole cell when the room is full. setValue redraws every field
 * from the room, and resizeEvent keeps the mask sized to the cell and on top.
 */
#include "screens/rooms/ChatTVCell.h"

#include "model/ChatRoom.h"
#include "model/ChatUser.h"
#include "platform/ui/FontStore.h"
#include "platform/ui/ImageView.h"
#include "screens/rooms/RoomLists.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>

const QString ChatTVCell::reuseIdentifier = QStringLiteral("ChatTVCell");

namespace {

// A fixed square icon with no image yet. setValue picks the image later.
platform::ImageView* icon(QWidget* parent, int side) {
    auto* view = new platform::ImageView(parent);
    view->setFixedSize(side, side);
    return view;
}

} // namespace

ChatTVCell::ChatTVCell()
    : platform::TableViewCell(reuseIdentifier), txtTitle_(new QLabel(this)),
      txtDescription_(new QLabel(this)), txtOwner_(new QLabel(this)), lblUsers_(new QLabel(this)),
      icoVoice_(icon(this, 20)), icoOnline_(icon(this, 12)), icoPhoneType_(icon(this, 20)),
      icoNetwork_(icon(this, 20)), maskChatFull_(new QWidget(this)) {
    setSelectionStyle(SelectionStyle::None);
    txtTitle_->setFont(platform::FontStore::font(QStringLiteral("HelveticaNeue-Medium"), 17));
    txtDescription_->setFont(platform::FontStore::font(QStringLiteral("HelveticaNeue-Light"), 13));
    txtOwner_->setFont(platform::FontStore::font(QStringLiteral("HelveticaNeue-Light"), 13));
    lblUsers_->setFont(platform::FontStore::font(QStringLiteral("HelveticaNeue-Light"), 13));
    auto* starRow = new QHBoxLayout;
    starRow->setSpacing(1);
    // Each star in stars_ gets a 14 by 14 icon, packed left with one unit between them.
    for (auto& star : stars_) {
        star = icon(this, 14);
        starRow->addWidget(star);
    }
    starRow->addStretch(1);
    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(icoOnline_, 0, 0);
    layout->addWidget(txtTitle_, 0, 1);
    layout->addWidget(icoVoice_, 0, 2);
    layout->addWidget(txtDescription_, 1, 1, 1, 2);
    layout->addWidget(txtOwner_, 2, 1);
    layout->addWidget(lblUsers_, 2, 2);
    layout->addLayout(starRow, 3, 1);
    auto* icons = new QHBoxLayout;
    icons->addWidget(icoPhoneType_);
    icons->addWidget(icoNetwork_);
    layout->addLayout(icons, 3, 2);
    layout->setColumnStretch(1, 1);
    // Needed for a plain QWidget to paint its style-sheet background.
    maskChatFull_->setAttribute(Qt::WA_StyledBackground);
    // Alpha 100 of 255 darkens the row while leaving it readable.
    maskChatFull_->setStyleSheet(QStringLiteral("background: rgba(0, 0, 0, 100);"));
    maskChatFull_->hide();
}

void ChatTVCell::resizeEvent(QResizeEvent* event) {
    platform::TableViewCell::resizeEvent(event);
    // Resized to the whole cell and raised on each resize, so the mask stays above the layout's
    // widgets.
    maskChatFull_->setGeometry(rect());
    maskChatFull_->raise();
}

void ChatTVCell::setValue(std::shared_ptr<ChatRoom> room) {
    currentRoom_ = std::move(room);
    const ChatRoom& chat = *currentRoom_;
    icoVoice_->setImageName(chat.voice_enabled().toBool() ? QStringLiteral("icon_voice_on.png")
                                                          : QStringLiteral("icon_voice_off.png"));
    // Only status 1 shows as online.
    icoOnline_->setImageName(chat.status().toInt() == 1 ? QStringLiteral("icon_online.png")
                                                        : QStringLiteral("icon_offline.png"));
    txtTitle_->setText(chat.topic());
    // The host's name comes from hostDisplayName.
    txtOwner_->setText(QStringLiteral("Hosted by %1").arg(hostDisplayName(chat)));
    txtDescription_->setText(chat.desc());
    const qint64 filled = chat.slots_filled().toInt();
    const qint64 places = chat.slots_().toInt();
    lblUsers_->setText(QStringLiteral("%1/%2").arg(filled).arg(places));
    // A reused cell may have shown a full room before.
    setUserFull(filled == places);
    const std::shared_ptr<ChatUser> host = chat.host();
    // With no host, all stars are off. getTotalRatings is truncated to an int.
    setStarValue(host ? static_cast<int>(host->getTotalRatings()) : 0);
}

void ChatTVCell::setStarValue(int value) {
    // Numbers 1 to 5 each get one image. A value of 3 lights 1 to 3 and dims 4 and 5. A value
    // outside 0 to 5, such as 7 or -1, turns all of them white.
    for (int number = 1; number <= 5; ++number) {
        QString name;
        if (value < 0 || value > 5) {
            name = QStringLiteral("star_white.png");
        } else {
            name =
                number <= value ? QStringLiteral("star_green_on.png") : QStringLiteral("star_green_off.png");
        }
        star(number)->setImageName(name);
    }
}

void ChatTVCell::setUserFull(bool full) {
    maskChatFull_->setVisible(full);
}
