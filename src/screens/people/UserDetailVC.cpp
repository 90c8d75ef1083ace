/*
 * Shows one user's details and lets the signed-in user rate that user and, as host of the current
 * room, change the user's permission there. viewDidLoad picks the user, builds the widgets, fills
 * them from the cached record and hides controls that do not apply. viewWillAppear fetches the
 * ratings the signed-in user gave, and updateRatings turns them into the slider's range and
 * position. A released slider goes through onRatingChanged, which sends the rating and redraws
 * from the returned ratings. The permission button opens a picker whose choice
 * changeUserPermissionTo sends, stores on the shared user record and passes to the lobby.
 */
#include "screens/people/UserDetailVC.h"

#include "app/AppDelegate.h"
#include "app/ScreenHelpers.h"
#include "backend/CacheController.h"
#include "backend/ChatAPIHandler.h"
#include "backend/Utils.h"
#include "lobby/ChatController.h"
#include "model/ChatRatingMetaInfo.h"
#include "model/ChatRatingValue.h"
#include "model/ChatRoom.h"
#include "model/ChatUser.h"
#include "model/ChatUserPermission.h"
#include "model/JsonMapper.h"
#include "platform/ui/ActionSheetStringPicker.h"
#include "platform/ui/ImageStore.h"
#include "platform/ui/RemoteImageView.h"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSlider>
#include <QUrl>
#include <QVBoxLayout>

const QString UserDetailVC::storyboardID = QStringLiteral("UserDetailVC");

namespace {
constexpr int kPictureSide = 100;
const QColor kBorderColour(62, 42, 32);
const QString kNoRatings = QStringLiteral("No Ratings");

// Null when there is no app delegate, so callers must handle a missing signed-in user.
std::shared_ptr<ChatUser> signedInUser() {
    const AppDelegate* delegate = getAppDelegate();
    return delegate ? delegate->userLoggedIn() : nullptr;
}

std::shared_ptr<ChatRoom> currentRoom() {
    const AppDelegate* delegate = getAppDelegate();
    return delegate ? delegate->currentChatRoom() : nullptr;
}

// Two ids match only when both are present and equal as integers, so an empty id never matches
// anything, not even another empty id.
bool sameIds(const ModelValue& left, const ModelValue& right) {
    return !left.isEmpty() && !right.isEmpty() && left.toInt() == right.toInt();
}
} // namespace

void UserDetailVC::setValue(std::shared_ptr<ChatUser> user) {
    currentUser_ = std::move(user);
}

void UserDetailVC::buildViews() {
    platform::ImageStore::setBackgroundPattern(this, QStringLiteral("subtlenet2.png"));
    imgUser_ = new platform::RemoteImageView(this);
    imgUser_->setFixedSize(kPictureSide, kPictureSide);
    imgUser_->setScaledContents(true);
    // A radius of half the side rounds the 100 by 100 picture into a circle.
    imgUser_->setCornerRadius(kPictureSide / 2.0);
    imgUser_->setBorder(1, kBorderColour);
    txtUserName_ = new QLineEdit(this);
    txtUserName_->setReadOnly(true);
    txtUserName_->setAlignment(Qt::AlignHCenter);
    btnUserStatus_ = new QPushButton(this);
    connect(btnUserStatus_, &QPushButton::clicked, this, [this] { onBtnStatusTapped(); });
    btnUserPermission_ = new QPushButton(this);
    connect(btnUserPermission_, &QPushButton::clicked, this, [this] { onBtnUserPermissionTapped(); });
    lblAveRatings_ = new QLabel(kNoRatings, this);
    lblRatings_ = new QLabel(QStringLiteral("Your rating"), this);
    lblRating_ = new QLabel(QStringLiteral("Not rated yet"), this);
    sliderRating_ = new QSlider(Qt::Horizontal, this);
    // The slider works in whole steps. Dividing by sliderStepsPerValue turns position 37 into 3.7
    // rating units.
    connect(sliderRating_, &QSlider::valueChanged, this,
            [this](int steps) { onRatingChanged(static_cast<double>(steps) / sliderStepsPerValue); });

    auto* form = new QFormLayout;
    form->addRow(QStringLiteral("Status"), btnUserStatus_);
    form->addRow(QStringLiteral("Rating"), lblAveRatings_);
    form->addRow(lblRatings_, lblRating_);
    form->addRow(sliderRating_);
    form->addRow(btnUserPermission_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(imgUser_, 0, Qt::AlignHCenter);
    layout->addWidget(txtUserName_);
    layout->addLayout(form);
    layout->addStretch(1);
}

void UserDetailVC::viewDidLoad() {
    const std::shared_ptr<ChatUser> me = signedInUser();
    // Opened without a user, the screen shows the signed-in user's own details.
    if (!currentUser_) {
        // Falls back to an empty user, so the rest of the screen never dereferences a null
        // currentUser_.
        currentUser_ = me ? me : std::make_shared<ChatUser>();
    }
    buildViews();
    refreshView(false);
    // The signed-in user cannot rate themselves or change their own permission, so those controls
    // are hidden.
    if (me && currentUser_->isEqualToUser(*me)) {
        sliderRating_->hide();
        lblRatings_->hide();
        lblRating_->hide();
        btnUserPermission_->hide();
    } else {
        // Only the rating let go of is sent.
        sliderRating_->setTracking(false);
    }
    // Hides the permission button unless the signed-in user hosts the current room. A user viewing
    // themselves has it hidden by the branch above as well.
    if (!signedInUserHostsCurrentRoom()) {
        btnUserPermission_->hide();
    }
}

void UserDetailVC::viewWillAppear(bool animated) {
    platform::Screen::viewWillAppear(animated);
    if (currentUser_->id().isEmpty()) {
        return; // nobody to ask about
    }
    // The loading view is removed on success and on error, but only while the screen still exists.
    showLoadingView(this);
    QPointer<UserDetailVC> self(this);
    ChatAPIHandler::sharedAPIClient().getMyRating(
        currentUser_->id().json().toVariant(),
        [self](const QJsonValue& data) {
            if (!self) {
                return;
            }
            // Replaces the earlier list wholesale. updateRatings then finds the entry for the
            // rating kind it shows.
            self->myRatings_ = JsonMapper::recordsFromData<ChatRatingValue>(Utils::getDataFromObject(data));
            removeLoadingView(self);
            self->updateRatings();
        },
        [self](const BackendError&) {
            if (self) {
                removeLoadingView(self);
            }
        });
}

// The animated flag is ignored.
void UserDetailVC::refreshView(bool) {
    updateStatus();
    // Only a null alias falls back to the name. An empty but non-null alias is shown as it is.
    txtUserName_->setText(currentUser_->alias().isNull() ? currentUser_->name() : currentUser_->alias());
    imgUser_->setImageUrl(QUrl(currentUser_->image_url()), QStringLiteral("icon_user.jpeg"));
    updateTotalRatings();
    updatePermission();
}

void UserDetailVC::updateStatus() {
    btnUserStatus_->setText(currentUser_->getStatusString());
    btnUserStatus_->show();
}

void UserDetailVC::updatePermission() {
    const std::shared_ptr<ChatUserPermission> permission =
        CacheController::getInstance().getPermission(currentUser_->permission());
    // A permission id missing from the cache leaves the button with no text.
    btnUserPermission_->setText(permission ? permission->title() : QString());
}

void UserDetailVC::updateTotalRatings() {
    // Only the first tally is shown, even when the user has several.
    const RecordList<ChatRatingValue> tallies = currentUser_->ratings();
    const std::shared_ptr<ChatRatingValue> first = tallies.isEmpty() ? nullptr : tallies.first();
    // A tally nobody has counted yet has no mean.
    const std::optional<float> mean = first ? first->mean() : std::nullopt;
    if (!mean) {
        lblAveRatings_->setText(kNoRatings);
        return;
    }
    // The cast truncates, so a mean of 3.8 is shown as 3.
    const auto value = static_cast<qint32>(*mean);
    const auto kind = CacheController::getInstance().getRatingMetaInfo(first->rating_id());
    // Falls back to the bare number when the tally's rating kind is not cached.
    lblAveRatings_->setText(kind ? kind->getRatingStringFromValue(value) : QString::number(value));
}

void UserDetailVC::updateRatings() {
    // Only the first cached rating kind drives the slider. With no kinds cached, the slider keeps
    // its range and curRateMeta_ stays unset.
    const RecordList<ChatRatingMetaInfo>& kinds = CacheController::getInstance().ratings();
    if (kinds.isEmpty()) {
        return;
    }
    const std::shared_ptr<ChatRatingMetaInfo> kind = kinds.first();
    // Blocks valueChanged while the range and position are set. Otherwise onRatingChanged would
    // run and send a rating the user never made.
    const QSignalBlocker quiet(sliderRating_);
    // Range in slider steps, so a kind with max value 5 gives 0 to 50.
    sliderRating_->setRange(0, static_cast<int>(kind->max_value().toInt()) * sliderStepsPerValue);
    // Stays "No Ratings" when none of myRatings_ matches this kind.
    lblRating_->setText(kNoRatings);
    for (const std::shared_ptr<ChatRatingValue>& mine : myRatings_) {
        if (sameIds(mine->rating_id(), kind->id())) {
            const auto value = static_cast<qint32>(mine->rating_total_value().toInt());
            sliderRating_->setValue(value * sliderStepsPerValue);
            lblRating_->setText(kind->getRatingStringFromValue(value));
            break;
        }
    }
    // Set last. Until it is set, onRatingChanged returns early and nothing is sent.
    curRateMeta_ = kind;
}

void UserDetailVC::onRatingChanged(double value) {
    if (!curRateMeta_) {
        return; // no rating kind to rate by
    }
    // Truncates to a whole rating, so 3.7 is sent as 3. The slider is then snapped to 30 with
    // signals blocked, so the snap does not call this method again.
    const auto rating = static_cast<qint32>(value);
    {
        const QSignalBlocker quiet(sliderRating_);
        sliderRating_->setValue(rating * sliderStepsPerValue);
    }
    lblRating_->setText(curRateMeta_->getRatingStringFromValue(rating));
    // A user met outside a room is rated in no room.
    const ModelValue roomId = currentUser_->chat_room_id();
    showLoadingView(this);
    QPointer<UserDetailVC> self(this);
    ChatAPIHandler::sharedAPIClient().rate(
        currentUser_->id().json().toVariant(), curRateMeta_->id().json().toVariant(), rating,
        roomId.isEmpty() ? QVariant(-1) : roomId.json().toVariant(),
        [self](const QJsonValue& data) {
            if (!self) {
                return;
            }
            const auto rated = JsonMapper::recordFromData<ChatUser>(Utils::getDataFromObject(data));
            if (rated) {
                // Only the ratings are copied from the reply into the shown user. refreshView then
                // redraws the mean from them.
                self->currentUser_->ratings.set(rated->ratings());
            }
            self->refreshView(false);
            removeLoadingView(self);
        },
        [self](const BackendError&) {
            if (self) {
                removeLoadingView(self);
            }
        });
}

bool UserDetailVC::signedInUserHostsCurrentRoom() const {
    const std::shared_ptr<ChatUser> me = signedInUser();
    const std::shared_ptr<ChatRoom> room = currentRoom();
    const std::shared_ptr<ChatUser> host = room ? room->host() : nullptr;
    // True only when the signed-in user and the room's host are both known and isEqualToUser
    // matches them.
    return me && host && host->isEqualToUser(*me);
}

void UserDetailVC::onBtnUserPermissionTapped() {
    // Checked again at tap time, because the current room or its host may have changed since
    // viewDidLoad hid or showed the button.
    if (!signedInUserHostsCurrentRoom()) {
        showAlert(this, QStringLiteral("ERROR"), QStringLiteral("Only host can change user permission"),
                  QStringLiteral("OK"));
        return;
    }
    const RecordList<ChatUserPermission> permissions = CacheController::getInstance().permissions();
    QStringList titles;
    // Stays 0 when no permission matches the user's. If several match, the last one wins.
    int initialRow = 0;
    for (qsizetype row = 0; row < permissions.size(); ++row) {
        titles.append(permissions[row]->description());
        if (sameIds(permissions[row]->id(), currentUser_->permission())) {
            initialRow = static_cast<int>(row);
        }
    }
    QPointer<UserDetailVC> self(this);
    platform::ActionSheetStringPicker::showPickerWithTitle(
        QStringLiteral("select a permission"), titles, initialRow,
        [self, permissions](int row, const QString&) {
            if (self && row >= 0 && row < permissions.size()) {
                self->changeUserPermissionTo(permissions.at(row));
            }
        },
        nullptr, btnUserPermission_);
}

void UserDetailVC::changeUserPermissionTo(const std::shared_ptr<ChatUserPermission>& permission) {
    const std::shared_ptr<ChatRoom> room = currentRoom();
    if (!room) {
        return; // a permission holds in a room; the button is hidden without one
    }
    showLoadingView(this);
    QPointer<UserDetailVC> self(this);
    // The user is captured separately, so the success handler still updates the record after the
    // screen has closed.
    const std::shared_ptr<ChatUser> user = currentUser_;
    ChatAPIHandler::sharedAPIClient().setUserPermission(
        user->id().json().toVariant(), room->id().json().toVariant(), permission->id().json().toVariant(),
        [self, user, permission](const QJsonValue&) {
            // Set before the self check, so the shared record changes even when the screen is
            // gone.
            user->permission.set(permission->id());
            if (self) {
                removeLoadingView(self);
                self->updatePermission();
            }
            // The user's lobby reloads the room and applies the new level.
            ChatController::getInstance().sendUpdatePermission(user->session_id());
        },
        [self](const BackendError& error) {
            if (self) {
                removeLoadingView(self);
                // Shows the backend's error to the host.
                showAlert(self, QStringLiteral("ERROR"), error, QStringLiteral("OK"));
            }
        });
}
