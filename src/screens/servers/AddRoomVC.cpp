/*
 * Runs the form that creates or edits a server or chat room. viewDidLoad builds every widget,
 * copies an existing room into them or sets defaults, then draws the game-mode buttons and shows
 * or hides the server panel. The game-mode buttons change creative_, and friendPicked sets
 * invitedFriends_. Done checks the fields, shows the loading view and sends a create or edit
 * request built from the widgets' current values. A successful reply pops the screen; a failure
 * leaves the form open with an alert.
 */
#include "screens/servers/AddRoomVC.h"

#include "app/ScreenHelpers.h"
#include "backend/ChatAPIHandler.h"
#include "backend/Utils.h"
#include "model/ChatRoom.h"
#include "model/JsonMapper.h"
#include "platform/UserDefaults.h"
#include "platform/ui/ImageStore.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/Segue.h"
#include "screens/common/BarButtons.h"

#include <QCheckBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

const QString AddRoomVC::storyboardID = QStringLiteral("AddRoomVC");

namespace {

// isServerAdd_ chooses which of these a new room is sent with; an edit sends the room's own
// category instead.
constexpr int kServerCategory = 1;
constexpr int kChatCategory = 3;
// The slot count sent with both create and edit; the form has no control for it.
constexpr int kSlots = 4;
const QColor kPlaceholderColour(62, 42, 30);

// Records the image name as a property and draws it as the button's border image, taken from its
// resource path.
void setBackgroundImage(QPushButton* button, const QString& name) {
    button->setProperty("backgroundImage", name);
    button->setStyleSheet(QStringLiteral("QPushButton { border-image: url(%1); }")
                              .arg(platform::ImageStore::resourcePath(name)));
}

void setTextColour(QLabel* label, const QColor& colour) {
    label->setStyleSheet(QStringLiteral("color: %1;").arg(colour.name()));
}

} // namespace

// Builds one game-mode button in the server panel, which must already exist because it is the
// parent, with the image centred above the label. The image and label are handed back through the
// reference parameters so the caller can tint and colour them. A click passes the button to
// onBtnType.
QPushButton* AddRoomVC::gameModeButton(const QString& title, platform::ImageView*& image, QLabel*& label) {
    auto* button = new QPushButton(viewServerControlPanel_);
    button->setMinimumHeight(90);
    image = new platform::ImageView(button);
    image->setFixedSize(40, 40);
    label = new QLabel(title, button);
    label->setAlignment(Qt::AlignCenter);
    auto* layout = new QVBoxLayout(button);
    layout->addWidget(image, 0, Qt::AlignHCenter);
    layout->addWidget(label);
    connect(button, &QPushButton::clicked, this, [this, button] { onBtnType(button); });
    return button;
}

void AddRoomVC::viewDidLoad() {
    // kind feeds every placeholder and title, for example "Add Server" or "Edit Chat".
    const QString kind = isServerAdd_ ? QStringLiteral("Server") : QStringLiteral("Chat");
    platform::ImageStore::setBackgroundPattern(this, QStringLiteral("subtlenet2.png"));

    mTextTitle_ = new QLineEdit(this);
    QPalette palette = mTextTitle_->palette();
    palette.setColor(QPalette::PlaceholderText, kPlaceholderColour);
    mTextTitle_->setPalette(palette);
    mTextTitle_->setPlaceholderText(kind + QStringLiteral(" Title"));
    mTextDescription_ = new QPlainTextEdit(this);
    mTextDescription_->setPlaceholderText(kind + QStringLiteral(" Description"));

    barBtnDone_ = titleBarButton(QStringLiteral("Done"));
    connect(barBtnDone_, &QPushButton::clicked, this, [this] { onClickDone(); });
    navigationItem()->setRightItem(barBtnDone_);
    // The friends picker pushed from here goes back with "Done".
    navigationItem()->setBackButtonTitle(QStringLiteral("Done"));

    mSwitchPrivate_ = new QCheckBox(QStringLiteral("Private"), this);
    mSwitchVoice_ = new QCheckBox(QStringLiteral("Voice"), this);
    mButtonInvite_ = new QPushButton(QStringLiteral("Invite Friends"), this);
    connect(mButtonInvite_, &QPushButton::clicked, this, [this] { onButtonInvite(); });
    lblPermission_ = new QLabel(this);

    // The panel is created before the game-mode buttons, which take it as their parent.
    viewServerControlPanel_ = new QWidget(this);
    btnSurvival_ = gameModeButton(QStringLiteral("Survival"), imgSurvival_, lblSurvival_);
    btnCreative_ = gameModeButton(QStringLiteral("Creative"), imgCreative_, lblCreative_);
    imgSurvival_->setImageName(QStringLiteral("icon_btnsurvival.png"));
    imgCreative_->setImageName(QStringLiteral("icon_btncreative.png"));
    auto* panelLayout = new QHBoxLayout(viewServerControlPanel_);
    panelLayout->addWidget(btnSurvival_);
    panelLayout->addWidget(btnCreative_);

    // Resets the stored "MyInvitions" default to "FALSE" each time the form loads.
    platform::UserDefaults::standard().setValue(QStringLiteral("MyInvitions"), QStringLiteral("FALSE"));

    if (currentRoom_) {
        setTitle(QStringLiteral("Edit ") + kind);
        // The form keeps the inverses of the room's fields: creative is the inverse of survival,
        // and private is the inverse of public.
        creative_ = !currentRoom_->survival().toBool();
        mTextTitle_->setText(currentRoom_->topic());
        mTextDescription_->setPlainText(currentRoom_->desc());
        mSwitchPrivate_->setChecked(!currentRoom_->public_().toBool());
        mSwitchVoice_->setChecked(currentRoom_->voice_enabled().toBool());
    } else {
        setTitle(QStringLiteral("Add ") + kind);
        creative_ = true;
    }
    lblPermission_->setText(kind + QStringLiteral(" permissions"));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(mTextTitle_);
    layout->addWidget(mTextDescription_);
    layout->addWidget(lblPermission_);
    layout->addWidget(mSwitchPrivate_);
    layout->addWidget(mSwitchVoice_);
    layout->addWidget(viewServerControlPanel_);
    layout->addWidget(mButtonInvite_);
    layout->addStretch(1);

    // Both run only after the widgets exist. updateButtons colours the buttons for creative_, and
    // the panel is shown only for a server.
    updateButtons();
    showServerControlPanel(isServerAdd_);
}

void AddRoomVC::updateButtons() {
    const QColor green = Utils::appWideColorGreen();
    // The chosen mode gets a white icon and label and its "on" background, and the other mode gets
    // green and "off". For example, creative_ true gives a white creative icon and a green
    // survival one.
    imgCreative_->setTintColor(creative_ ? QColor(Qt::white) : green);
    imgSurvival_->setTintColor(creative_ ? green : QColor(Qt::white));
    setBackgroundImage(btnSurvival_, creative_ ? QStringLiteral("bg_btn_survival_off.png")
                                               : QStringLiteral("bg_btn_survival_on.png"));
    setBackgroundImage(btnCreative_, creative_ ? QStringLiteral("bg_btn_creative_on.png")
                                               : QStringLiteral("bg_btn_creative_off.png"));
    setTextColour(lblSurvival_, creative_ ? green : QColor(Qt::white));
    setTextColour(lblCreative_, creative_ ? QColor(Qt::white) : green);
}

void AddRoomVC::onBtnType(QObject* sender) {
    // Any sender other than the survival button counts as creative.
    creative_ = sender != btnSurvival_;
    updateButtons();
}

void AddRoomVC::showServerControlPanel(bool shown) {
    viewServerControlPanel_->setHidden(!shown);
    // A hidden panel also gets a fixed height of 0, so the layout gives it no space; a shown panel
    // takes kServerControlPanelHeight, which is 150.
    controllerPanelHeight_ = shown ? kServerControlPanelHeight : 0;
    viewServerControlPanel_->setFixedHeight(controllerPanelHeight_);
}

void AddRoomVC::onButtonInvite() {
    performSegue(QStringLiteral("inviteFriend"), nullptr);
}

void AddRoomVC::prepareForSegue(const platform::Segue& segue, QObject*) {
    // Only the invite segue is handled, and only when its destination is a FriendPicker; the form
    // then receives the picks through friendPicked.
    if (segue.identifier == QLatin1String("inviteFriend")) {
        if (auto* picker = dynamic_cast<FriendPicker*>(segue.destination)) {
            picker->setPickerDelegate(this);
        }
    }
}

void AddRoomVC::friendPicked(const RecordList<ChatUserFriend>& friends) {
    // An empty pick, or one that yields no account ids, leaves any earlier invitedFriends_ as it
    // was.
    if (friends.isEmpty()) {
        return;
    }
    const QVariantList ids = accountIdsOf(friends);
    if (ids.isEmpty()) {
        showAlert(this, QStringLiteral("Invitation"), QStringLiteral("None of users are joining the app"),
                  QStringLiteral("OK"));
        return;
    }
    invitedFriends_ = ids;
}

void AddRoomVC::onClickDone() {
    // Only an empty field is missing: white space counts as text.
    if (mTextTitle_->text().isEmpty()) {
        showAlert(this, QStringLiteral("Error"), QStringLiteral("Please specify room topic"),
                  QStringLiteral("OK"));
        return;
    }
    if (mTextDescription_->toPlainText().isEmpty()) {
        showAlert(this, QStringLiteral("Error"), QStringLiteral("Please specify room description"),
                  QStringLiteral("OK"));
        return;
    }
    // The loading view shown here is removed by the request's callbacks.
    showLoadingView(this);
    if (currentRoom_) {
        editRoom();
    } else {
        createRoom();
    }
}

void AddRoomVC::createRoom() {
    QPointer<AddRoomVC> self(this);
    ChatAPIHandler::sharedAPIClient().createNewRoom(
        isServerAdd_ ? kServerCategory : kChatCategory, mTextTitle_->text(), mTextDescription_->toPlainText(),
        kSlots, mSwitchVoice_->isChecked(), !mSwitchPrivate_->isChecked(), creative_,
        invitedFriends_.value_or(QVariantList()), Utils::connectedViaWifi(), Utils::getPhoneType(),
        [self](const QJsonValue& data) {
            if (!self) {
                return;
            }
            // The loading view goes before the reply is parsed, so a reply without a room leaves
            // the form open with an alert.
            removeLoadingView(self);
            std::shared_ptr<ChatRoom> created =
                JsonMapper::recordFromData<ChatRoom>(Utils::getDataFromObject(data));
            if (!created) {
                showAlert(self, QStringLiteral("Error"), QStringLiteral("Couldn't create a new room"),
                          QStringLiteral("OK"));
                return;
            }
            // The created room is kept on the form before the screen is popped.
            self->currentRoom_ = std::move(created);
            self->close();
        },
        [self](const BackendError& error) {
            if (self) {
                removeLoadingView(self);
                showAlert(self, QStringLiteral("Error"), error, QStringLiteral("OK"));
            }
        });
}

void AddRoomVC::editRoom() {
    QPointer<AddRoomVC> self(this);
    // The room is captured by its own pointer, so the success callback updates it even when the
    // form is gone; only the screen work needs self.
    const std::shared_ptr<ChatRoom> room = currentRoom_;
    ChatAPIHandler::sharedAPIClient().editRoom(
        room->id().json().toVariant(), room->category_id().json().toVariant(), mTextTitle_->text(),
        mTextDescription_->toPlainText(), kSlots, mSwitchVoice_->isChecked(), !mSwitchPrivate_->isChecked(),
        creative_, invitedFriends_.value_or(QVariantList()),
        [self, room](const QJsonValue& data) {
            // Marks the room as changed and stores the room parsed from the reply as its
            // cleanObject.
            room->isDirty.set(true);
            room->cleanObject.set(JsonMapper::recordFromData<ChatRoom>(Utils::getDataFromObject(data)));
            if (self) {
                removeLoadingView(self);
                self->close();
            }
        },
        [self](const BackendError& error) {
            if (self) {
                // Saying so keeps the user from taking the form for saved.
                removeLoadingView(self);
                showAlert(self, QStringLiteral("Error"), error, QStringLiteral("OK"));
            }
        });
}

void AddRoomVC::close() {
    // Pops only when the form is inside a navigation controller; otherwise nothing happens.
    if (platform::NavigationController* navigation = navigationController()) {
        navigation->popScreen(true);
    }
}
