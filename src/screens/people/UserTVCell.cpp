/*
 * Fills a user row with picture, name, first rating and status. setValue redraws every field, so a
 * reused cell shows nothing of its previous user.
 */
#include "screens/people/UserTVCell.h"

#include "backend/CacheController.h"
#include "model/ChatRatingMetaInfo.h"
#include "model/ChatRatingValue.h"
#include "model/ChatUser.h"
#include "platform/ui/ElidedLabel.h"
#include "platform/ui/RemoteImageView.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QUrl>

const QString UserTVCell::reuseIdentifier = QStringLiteral("UserTVCell");

namespace {

// The first rating as its kind names the value; a tally nobody has counted has no value.
QString firstRatingText(const ChatUser& user) {
    const RecordList<ChatRatingValue> ratings = user.ratings();
    // Also covers a list whose first entry is null.
    if (ratings.isEmpty() || !ratings.first()) {
        return QStringLiteral("No Ratings");
    }
    const std::shared_ptr<ChatRatingValue> first = ratings.first();
    const std::optional<float> mean = first->mean();
    if (!mean) {
        return QStringLiteral("No Ratings");
    }
    // Truncates the mean, so 4.6 shows as 4.
    const auto value = static_cast<qint32>(*mean);
    const auto kind = CacheController::getInstance().getRatingMetaInfo(first->rating_id());
    // Shows the bare number when the rating kind is not cached.
    return kind ? kind->getRatingStringFromValue(value) : QString::number(value);
}

} // namespace

// The picture spans both grid rows at the left. The name sits over the rating in the middle
// column, which takes the spare width. The status button spans both rows at the right.
UserTVCell::UserTVCell()
    : platform::TableViewCell(reuseIdentifier), imgUser_(new platform::RemoteImageView(this)),
      lblUserName_(new platform::ElidedLabel(this)), lblStars_(new QLabel(this)),
      btnBanned_(new QPushButton(this)) {
    imgUser_->setFixedSize(40, 40);
    imgUser_->setScaledContents(true);
    connect(btnBanned_, &QPushButton::clicked, this, [this] { onBtnBannedTapped(); });
    auto* layout = new QGridLayout(this);
    layout->addWidget(imgUser_, 0, 0, 2, 1);
    layout->addWidget(lblUserName_, 0, 1);
    layout->addWidget(lblStars_, 1, 1);
    layout->addWidget(btnBanned_, 0, 2, 2, 1);
    layout->setColumnStretch(1, 1);
}

void UserTVCell::setValue(std::shared_ptr<ChatUser> user) {
    imgUser_->setImageUrl(QUrl(user->image_url()), QStringLiteral("icon_user.jpeg"));
    // Only a null alias falls back to the name.
    lblUserName_->setText(user->alias().isNull() ? user->name() : user->alias());
    lblStars_->setText(firstRatingText(*user));
    btnBanned_->setText(user->getStatusString());
}
