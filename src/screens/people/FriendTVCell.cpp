/*
 * Shows one friend who may be invited into a room. The constructor lays out a two-row grid: the
 * picture spans both rows at the left, name and state sit on the first row, and source network and
 * invitation state sit on the second. setValue fills that grid from a ChatUserFriend. It uses the
 * friend's linked user when there is one, and the entry's own name and picture when there is not.
 */
#include "screens/people/FriendTVCell.h"

#include "backend/CacheController.h"
#include "model/ChatUser.h"
#include "model/ChatUserFriend.h"
#include "platform/ui/ElidedLabel.h"
#include "platform/ui/FontStore.h"
#include "platform/ui/RemoteImageView.h"

#include <QGridLayout>
#include <QLabel>
#include <QUrl>

const QString FriendTVCell::reuseIdentifier = QStringLiteral("FriendTVCell");

namespace {
constexpr int kPictureSide = 44;
const QString kUserPlaceholder = QStringLiteral("icon_user.jpeg");
const QString kNotJoined = QStringLiteral("Not Joined");

// The text of an invitation state, or a null text for a state that has none.
QString invitationText(qint64 state) {
    switch (state) {
    case -1:
        return QStringLiteral("chatroom");
    case 0:
        return QStringLiteral("Invitation Sent");
    case 1:
        return QStringLiteral("Invitation Accepted");
    case 2:
        return QStringLiteral("Invitation Declined");
    default:
        return QString();
    }
}
} // namespace

FriendTVCell::FriendTVCell()
    : platform::TableViewCell(reuseIdentifier), imgUser_(new platform::RemoteImageView(this)),
      lblName_(new platform::ElidedLabel(this)), lblStatus_(new QLabel(this)), lblSource_(new QLabel(this)),
      lblChatRoom_(new platform::ElidedLabel(this)) {
    setSelectionStyle(SelectionStyle::None);
    imgUser_->setFixedSize(kPictureSide, kPictureSide);
    imgUser_->setScaledContents(true);
    lblName_->setFont(platform::FontStore::font(QStringLiteral("HelveticaNeue-Medium"), 15));
    for (QLabel* small : {lblStatus_, lblSource_, lblChatRoom_}) {
        small->setFont(platform::FontStore::font(QStringLiteral("HelveticaNeue-Light"), 12));
    }
    lblStatus_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    lblChatRoom_->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    auto* layout = new QGridLayout(this);
    layout->setContentsMargins(8, 4, 8, 4);
    // The picture spans rows 0 and 1 of column 0; column 1 takes all spare width, so the name and
    // source labels shrink first and the right-aligned labels keep their size.
    layout->addWidget(imgUser_, 0, 0, 2, 1);
    layout->addWidget(lblName_, 0, 1);
    layout->addWidget(lblStatus_, 0, 2);
    layout->addWidget(lblSource_, 1, 1);
    layout->addWidget(lblChatRoom_, 1, 2);
    layout->setColumnStretch(1, 1);
}

void FriendTVCell::setValue(std::shared_ptr<ChatUserFriend> entry) {
    friend_ = std::move(entry);
    const ChatUserFriend& shown = *friend_;
    lblSource_->setText(shown.getSocialString(CacheController::getInstance().social_types()));
    if (const std::shared_ptr<ChatUser> user = shown.info()) {
        imgUser_->setImageUrl(QUrl(user->image_url()), kUserPlaceholder);
        // An empty alias falls back to the user's name.
        lblName_->setText(user->alias().isEmpty() ? user->name() : user->alias());
        // A mode of "not-joined" wins over the online state; for example, a user who is online but
        // not joined shows "Not Joined".
        lblStatus_->setText(shown.mode() == QLatin1String("not-joined") ? kNotJoined
                                                                        : user->getOnlineStatusString());
    } else {
        // Only an empty address means no picture; a missing one shows the placeholder.
        const QString picture = shown.image_url();
        imgUser_->setImageUrl(QUrl(picture),
                              !picture.isNull() && picture.isEmpty() ? QString() : kUserPlaceholder);
        lblName_->setText(shown.name());
        lblStatus_->setText(kNotJoined);
    }
    // An empty invite_status, or a state that has no text, leaves the label untouched.
    if (!shown.invite_status().isEmpty()) {
        if (const QString text = invitationText(shown.invite_status().toInt()); !text.isNull()) {
            lblChatRoom_->setText(text);
        }
    }
}
