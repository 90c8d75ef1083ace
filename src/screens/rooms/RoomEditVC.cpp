/*
 * Builds and drives the room form. On load it lays out the fields and reads the cached categories,
 * then either fills the form from the current room or prepares a new room with four slots, hosted
 * by the signed-in user. The category and slot buttons open pickers, and their choices go through
 * openCategory and setSlot, which keep each member and its button title in step. The save button
 * checks the topic, description and category, then edits the current room or creates a new one.
 * Both replies end in finishSave, which removes the loading view and then either alerts or pops
 * the screen.
 */
#include "screens/rooms/RoomEditVC.h"

#include "app/AppDelegate.h"
#include "app/ScreenHelpers.h"
#include "backend/CacheController.h"
#include "backend/ChatAPIHandler.h"
#include "backend/Utils.h"
#include "model/ChatRoom.h"
#include "model/ChatRoomCategory.h"
#include "model/ChatUser.h"
#include "model/ChatUserInvitations.h"
#include "model/JsonMapper.h"
#include "platform/Log.h"
#include "platform/ui/ActionSheetStringPicker.h"
#include "platform/ui/ElidedLabel.h"
#include "platform/ui/ImageStore.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "screens/common/BarButtons.h"
#include "screens/common/RoomRights.h"
#include "screens/rooms/CategoryPicker.h"

#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

const QString RoomEditVC::storyboardID = QStringLiteral("RoomEditVC");

namespace {

// This lies between kMinSlots and kMaxSlots, so the slot picker opens a new room at row 4 - 2 = 2.
constexpr int kNewRoomSlots = 4;

// Returns null when no app delegate is reachable, so callers handle a null user.
std::shared_ptr<ChatUser> signedInUser() {
    const AppDelegate* app = getAppDelegate();
    return app ? app->userLoggedIn() : nullptr;
}

QString displayName(const std::shared_ptr<ChatUser>& user) {
    if (!user) {
        return QString();
    }
    // Only a null alias falls back to the name, so an empty but non-null alias prints as nothing.
    return user->alias().isNull() ? user->name() : user->alias();
}

} // namespace

// Nothing on screen changes here; viewDidLoad reads both values to choose between the new-room and
// existing-room form.
void RoomEditVC::setValue(std::shared_ptr<ChatRoomCategory> category, std::shared_ptr<ChatRoom> room) {
    currentCategory_ = std::move(category);
    currentRoom_ = std::move(room);
}

void RoomEditVC::buildForm() {
    platform::ImageStore::setBackgroundPattern(this, QStringLiteral("subtlenet2.png"));
    lblHost_ = new platform::ElidedLabel(this);
    txtRoomTopic_ = new QLineEdit(this);
    txtRoomTopic_->setPlaceholderText(QStringLiteral("Topic"));
    txtviewRoomDescription_ = new QPlainTextEdit(this);
    txtviewRoomDescription_->setPlaceholderText(QStringLiteral("Description"));
    btnSelCategory_ = new QPushButton(this);
    connect(btnSelCategory_, &QPushButton::clicked, this, [this] { onBtnSelCategory(); });
    btnSelSlots_ = new QPushButton(this);
    connect(btnSelSlots_, &QPushButton::clicked, this, [this] { onBtnSelSlots(); });
    btnUsers_ = new QPushButton(this);
    connect(btnUsers_, &QPushButton::clicked, this, [this] { onBtnUsersTapped(); });
    btnCloseRoom_ = new QPushButton(QStringLiteral("Close Room"), this);
    connect(btnCloseRoom_, &QPushButton::clicked, this, [this] { onBtnCloseRoom(); });
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblHost_);
    layout->addWidget(txtRoomTopic_);
    layout->addWidget(txtviewRoomDescription_);
    layout->addWidget(btnSelCategory_);
    layout->addWidget(btnSelSlots_);
    layout->addWidget(btnUsers_);
    layout->addWidget(btnCloseRoom_);
    // The stretch keeps the fields packed at the top.
    layout->addStretch(1);
}

void RoomEditVC::viewDidLoad() {
    buildForm();
    // This is empty when no category list has been cached yet; loadCategories below fills it in
    // that case.
    categories_ = CacheController::getInstance().categories();
    // An existing room sets its own category and slot count. A new room starts at kNewRoomSlots
    // and hides the close and users buttons, which need a room.
    if (currentRoom_) {
        showExistingRoom();
    } else {
        currentSlot_ = kNewRoomSlots;
        lblHost_->setText(QStringLiteral("hosted by %1").arg(displayName(signedInUser())));
        btnCloseRoom_->hide();
        btnUsers_->hide();
    }
    // For an existing room this shows the category showExistingRoom looked up. For a new room it
    // shows the category from setValue, or the prompt when there is none.
    openCategory(currentCategory_);
    if (categories_.isEmpty())
        loadCategories();
    barBtnNewRoom_ = imageBarButton(QStringLiteral("icon_check.png"));
    connect(barBtnNewRoom_, &QPushButton::clicked, this, [this] { newRoom(); });
    navigationItem()->setRightItem(barBtnNewRoom_);
    // The slot rows must exist before the picker opens; setSlot then titles the button with the
    // slot chosen above.
    prepareSlots();
    setSlot(currentSlot_);
}

void RoomEditVC::showExistingRoom() {
    // The room's category id is looked up in the cache and replaces any category given to
    // setValue; the result is null when the cache does not hold it.
    currentCategory_ = CacheController::getInstance().getRoomCategoryFromId(currentRoom_->category_id());
    currentSlot_ = static_cast<int>(currentRoom_->slots_().toInt());
    const std::shared_ptr<ChatUser> host = currentRoom_->host();
    lblHost_->setText(QStringLiteral("hosted by %1").arg(displayName(host)));
    txtRoomTopic_->setText(currentRoom_->topic());
    txtviewRoomDescription_->setPlainText(currentRoom_->desc());
    const std::shared_ptr<ChatUser> me = signedInUser();
    // Hosting is matched by user id, so both the host and the signed-in user must be known;
    // otherwise the close button stays hidden.
    const bool hosting = host && me && host->id().toInt() == me->id().toInt();
    btnCloseRoom_->setVisible(hosting);
    btnUsers_->show();
    // The button stays disabled until loadUsers, started in viewDidAppear, reports the count.
    btnUsers_->setText(QStringLiteral("Loading..."));
    btnUsers_->setEnabled(false);
    // Without edit rights the fields are still shown but cannot change; the save button is not
    // disabled here.
    if (!signedInUserMayEditRoom(*currentRoom_)) {
        txtRoomTopic_->setEnabled(false);
        btnSelCategory_->setEnabled(false);
        btnSelSlots_->setEnabled(false);
        txtviewRoomDescription_->setReadOnly(true);
    }
}

void RoomEditVC::loadCategories() {
    QPointer<RoomEditVC> self(this);
    ChatAPIHandler::sharedAPIClient().getCategories(
        QVariant(0),
        [self](const QJsonValue& data) {
            // The cache is updated even when the form has closed, so the next form finds the
            // categories.
            CacheController& cache = CacheController::getInstance();
            cache.setCategories(
                JsonMapper::recordsFromData<ChatRoomCategory>(Utils::getDataFromObject(data)));
            if (!self)
                return;
            self->categories_ = cache.categories();
            // Only an existing room whose category was missing gets it now; a category the user
            // already picked is kept.
            if (self->currentRoom_ && !self->currentCategory_)
                self->openCategory(cache.getRoomCategoryFromId(self->currentRoom_->category_id()));
        },
        // The button still says "select a Category"; the next form asks again.
        [](const BackendError& error) {
            VLOG(QStringLiteral("Categories not loaded: %1").arg(error.text()));
        });
}

void RoomEditVC::viewDidAppear(bool animated) {
    platform::Screen::viewDidAppear(animated);
    if (currentRoom_) {
        loadUsers();
    }
}

// A null category shows the prompt, so the button title always follows currentCategory_.
void RoomEditVC::openCategory(std::shared_ptr<ChatRoomCategory> category) {
    currentCategory_ = std::move(category);
    btnSelCategory_->setText(currentCategory_
                                 ? QStringLiteral("%1 [tap to change]").arg(currentCategory_->description())
                                 : QStringLiteral("select a Category"));
}

void RoomEditVC::prepareSlots() {
    slots_.clear();
    // The rows run from "2" to "10", so row index = slot - kMinSlots; for example, slot 4 is row
    // 2.
    for (int slot = kMinSlots; slot <= kMaxSlots; ++slot) {
        slots_.append(QString::number(slot));
    }
}

void RoomEditVC::setSlot(int slot) {
    currentSlot_ = slot;
    btnSelSlots_->setText(QStringLiteral("%1 [tap to change]").arg(slot));
}

void RoomEditVC::onBtnSelCategory() {
    QPointer<RoomEditVC> self(this);
    // The picker starts at the current category and reports the choice through openCategory, but
    // only while the form exists.
    pickRoomCategory(QStringLiteral("select a Category"), categories_, currentCategory_, btnSelCategory_,
                     [self](std::shared_ptr<ChatRoomCategory> category) {
                         if (self) {
                             self->openCategory(std::move(category));
                         }
                     });
}

void RoomEditVC::onBtnSelSlots() {
    QPointer<RoomEditVC> self(this);
    platform::ActionSheetStringPicker::showPickerWithTitle(
        QStringLiteral("select a slot"), slots_, currentSlot_ - kMinSlots,
        [self](int selectedIndex, const QString&) {
            if (self) {
                self->setSlot(selectedIndex + kMinSlots);
            }
        },
        nullptr, btnSelSlots_);
}

void RoomEditVC::newRoom() {
    const QString topic = txtRoomTopic_->text();
    const QString description = txtviewRoomDescription_->toPlainText();
    // The checks run in the order topic, description, category, and each stops with its own alert
    // before any request is sent.
    if (topic.isEmpty()) {
        showAlert(this, QStringLiteral("Error"), QStringLiteral("Please specify room topic"),
                  QStringLiteral("OK"));
        return;
    }
    if (description.isEmpty()) {
        showAlert(this, QStringLiteral("Error"), QStringLiteral("Please specify room description"),
                  QStringLiteral("OK"));
        return;
    }
    // A room whose category the cache does not hold keeps its own.
    const QVariant category = currentCategory_ ? currentCategory_->id().json().toVariant()
                              : currentRoom_   ? currentRoom_->category_id().json().toVariant()
                                               : QVariant();
    // An invalid variant means a new room with no category picked; a null one means an id whose
    // JSON value is null.
    if (!category.isValid() || category.isNull()) {
        showAlert(this, QStringLiteral("Error"), QStringLiteral("Please select a category"),
                  QStringLiteral("OK"));
        return;
    }
    showLoadingView(this);
    QPointer<RoomEditVC> self(this);
    // An error with no text gets the generic text; otherwise finishSave would treat the failure as
    // success and pop the screen.
    auto onError = [self](const BackendError& error) {
        if (self) {
            self->finishSave(error.text().isNull() ? BackendError(ChatAPIHandler::genericErrorText) : error);
        }
    };
    if (currentRoom_) {
        // The room's invitations are resent as the invited users' ids; entries with no invitation
        // or no invited user are skipped.
        QVariantList invitations;
        for (const auto& invitation : currentRoom_->userInvitions()) {
            if (const std::shared_ptr<ChatUser> invited = invitation ? invitation->user_to() : nullptr) {
                invitations.append(invited->id().json().toVariant());
            }
        }
        // This local pointer is captured by the reply, so the room is still held when the reply
        // runs after the form has closed.
        const std::shared_ptr<ChatRoom> room = currentRoom_;
        ChatAPIHandler::sharedAPIClient().editRoom(
            room->id().json().toVariant(), category, topic, description, currentSlot_, true, true, true,
            invitations,
            [self, room](const QJsonValue& data) {
                // The room is marked dirty and given the server's version as its clean object,
                // even when the form has already closed.
                room->isDirty.set(true);
                room->cleanObject.set(JsonMapper::recordFromData<ChatRoom>(Utils::getDataFromObject(data)));
                if (self) {
                    // A null error text tells finishSave the save succeeded.
                    self->finishSave(QString());
                }
            },
            onError);
        return;
    }
    ChatAPIHandler::sharedAPIClient().createNewRoom(
        category, topic, description, currentSlot_, true, true, true, QVariantList(),
        Utils::connectedViaWifi(), Utils::getPhoneType(),
        [self](const QJsonValue&) {
            if (self) {
                self->finishSave(QString());
            }
        },
        onError);
}

// This handles success and failure alike: a null error text pops the screen with animation, and
// any other text keeps the form open behind an alert.
void RoomEditVC::finishSave(const BackendError& error) {
    removeLoadingView(this);
    if (!error.text().isNull()) {
        showAlert(this, QStringLiteral("Error"), error, QStringLiteral("OK"));
        return;
    }
    if (platform::NavigationController* navigation = navigationController()) {
        navigation->popScreen(true);
    }
}
