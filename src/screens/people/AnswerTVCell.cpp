/*
 * Builds one row cell: a round sender picture spanning two rows, an online dot and the name on
 * top, a smaller wrapped second line below, and in the right column either Accept and Decline
 * buttons or a status label set over the same two cells. showButtons and showStatus switch between
 * these two states. heightFor measures the layout for a given width and text.
 */
#include "screens/people/AnswerTVCell.h"

#include "model/ChatUser.h"
#include "platform/ui/ElidedLabel.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/RemoteImageView.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QUrl>
#include <algorithm>

namespace {
constexpr int kPictureSide = 50;
const QColor kBorderColour(62, 42, 32);
} // namespace

AnswerTVCell::AnswerTVCell(const QString& reuseIdentifier)
    : platform::TableViewCell(reuseIdentifier), imgUser_(new platform::RemoteImageView(this)),
      lblUsername_(new platform::ElidedLabel(this)), lblRoomname_(new platform::ElidedLabel(this)),
      lblStatus_(new QLabel(this)), btnAccept_(new QPushButton(QStringLiteral("Accept"), this)),
      btnDecline_(new QPushButton(QStringLiteral("Decline"), this)),
      imgStatus_(new platform::ImageView(this)) {
    setSelectionStyle(SelectionStyle::None);
    imgUser_->setFixedSize(kPictureSide, kPictureSide);
    imgUser_->setScaledContents(true);
    // Half the side makes the picture a circle: 50 gives a radius of 25.
    imgUser_->setCornerRadius(kPictureSide / 2.0);
    imgUser_->setBorder(1, kBorderColour);
    imgStatus_->setFixedSize(12, 12);
    lblRoomname_->setWordWrap(true);
    QFont small = lblRoomname_->font();
    // For example, a 12-point font becomes 10.2 points.
    small.setPointSizeF(small.pointSizeF() * 0.85);
    lblRoomname_->setFont(small);
    lblStatus_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(8, 4, 8, 4);
    layout->addWidget(imgUser_, 0, 0, 2, 1);
    layout->addWidget(imgStatus_, 0, 1, Qt::AlignTop);
    layout->addWidget(lblUsername_, 0, 2);
    layout->addWidget(lblRoomname_, 1, 1, 1, 2);
    layout->addWidget(btnAccept_, 0, 3);
    layout->addWidget(btnDecline_, 1, 3);
    // This shares column 3 with both buttons, so only one state is visible at a time.
    layout->addWidget(lblStatus_, 0, 3, 2, 1);
    // Column 2 takes the spare width, which keeps the buttons at the right edge.
    layout->setColumnStretch(2, 1);
}

void AnswerTVCell::setSender(const std::shared_ptr<ChatUser>& user) {
    // A null user gets an empty address, so the named placeholder image shows.
    imgUser_->setImageUrl(user ? QUrl(user->image_url()) : QUrl(), QStringLiteral("icon_user.jpeg"));
    // The alias wins unless it is null. A null user leaves the name blank.
    lblUsername_->setText(!user ? QString() : user->alias().isNull() ? user->name() : user->alias());
    // Only the exact string "online" shows the dot. Anything else sets an empty image name.
    const bool online = user && user->getOnlineStatusString() == QLatin1String("online");
    imgStatus_->setImageName(online ? QStringLiteral("icon_online.png") : QString());
}

int AnswerTVCell::heightFor(int width, const QString& secondLine) {
    // Styles and fonts must be applied before measuring, or the text would be sized in the wrong
    // font.
    ensurePolished();
    lblRoomname_->setText(secondLine);
    QLayout* rows = layout();
    // Drops any size cached for the previous text.
    rows->invalidate();
    const int needed = rows->hasHeightForWidth() ? rows->totalHeightForWidth(width) : 0;
    // Without height-for-width, needed is 0 and the layout's minimum height decides.
    return std::max(needed, rows->totalMinimumSize().height());
}

void AnswerTVCell::showButtons() {
    lblStatus_->hide();
    btnAccept_->show();
    btnDecline_->show();
}

void AnswerTVCell::showStatus(const QString& text) {
    lblStatus_->setText(text);
    lblStatus_->show();
    btnAccept_->hide();
    btnDecline_->hide();
}
