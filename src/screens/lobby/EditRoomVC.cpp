/*
 * Shows a room's settings form: title, description, the users in a collection, and private and
 * voice switches that only a user allowed to edit the room can change. The room is the one given
 * to the screen or, failing that, the app delegate's current room. For a room with a server
 * record, it shows the server's name and description and starts a VPN connection, with no Done
 * button. Otherwise Done sends the switches to the backend, updates the shared room record and
 * goes back. The invite and ban list panel is shown only to the room's host, and an invitation
 * goes to the picked friends who have accounts.
 */
#include "screens/lobby/EditRoomVC.h"

#include "app/AppDelegate.h"
#include "app/ScreenHelpers.h"
#include "backend/ChatAPIHandler.h"
#include "backend/Utils.h"
#include "model/ChatPMServer.h"
#include "model/ChatRoom.h"
#include "model/ChatUser.h"
#include "model/JsonMapper.h"
#include "platform/UserDefaults.h"
#include "platform/ui/CollectionView.h"
#include "platform/ui/ElidedLabel.h"
#include "platform/ui/ImageStore.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/RemoteImageView.h"
#include "platform/ui/Segue.h"
#include "screens/common/BarButtons.h"
#include "screens/common/FriendCell.h"
#include "screens/common/RoomRights.h"
#include "screens/people/BanListVC.h"
#include "vpn/VPNManager.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

const QString EditRoomVC::storyboardID = QStringLiteral("EditRoomVC");
const QString EditRoomVC::userCellIdentifier = QStringLiteral("ChatUserCell");

namespace {
// Every save sends this fixed slot count; the form has no control for it.
constexpr int kSlots = 4;
} // namespace

EditRoomVC::EditRoomVC() = default;

EditRoomVC::~EditRoomVC() = default;

// The invite and ban list panel is built for everyone; viewDidLoad hides it for users who may not
// use it.
void EditRoomVC::buildView() {
    platform::ImageStore::setBackgroundPattern(this, QStringLiteral("subtlenet2.png"));
    lblTitle_ = new platform::ElidedLabel(this);
    lblTitle_->setStyleSheet(QStringLiteral("font-size: 17px; font-weight: bold;"));
    lblDescription_ = new platform::ElidedLabel(this);
    lblBottom_ = new platform::ElidedLabel(this);
    switchPrivate_ = new QCheckBox(QStringLiteral("Private"), this);
    switchVoice_ = new QCheckBox(QStringLiteral("Voice"), this);
    colUsers_ = new platform::CollectionView(this);
    // The collection creates cells from this factory when none is free to reuse.
    colUsers_->registerCell(userCellIdentifier, [] { return new FriendCell(userCellIdentifier); });
    colUsers_->setDataSource(this);
    viewControllerPanel_ = new QWidget(this);
    btnInvite_ = new QPushButton(QStringLiteral("Invite"), viewControllerPanel_);
    connect(btnInvite_, &QPushButton::clicked, this, [this] { onBtnInviteTapped(); });
    btnBanList_ = new QPushButton(QStringLiteral("Ban List"), viewControllerPanel_);
    connect(btnBanList_, &QPushButton::clicked, this, [this] { onBtnBanListTapped(); });
    auto* panelLayout = new QHBoxLayout(viewControllerPanel_);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    panelLayout->addWidget(btnInvite_);
    panelLayout->addWidget(btnBanList_);
    viewControllerPanel_->setFixedHeight(controllerPanelHeight_);

    auto* switches = new QHBoxLayout;
    switches->addWidget(switchPrivate_);
    switches->addWidget(switchVoice_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(lblTitle_);
    layout->addWidget(lblDescription_);
    layout->addLayout(switches);
    layout->addWidget(colUsers_, 1);
    layout->addSpacing(controllerPanelTop_);
    layout->addWidget(viewControllerPanel_);
    layout->addWidget(lblBottom_);
}

void EditRoomVC::viewDidLoad() {
    // A room handed to the screen before loading takes precedence over the app delegate's current
    // room.
    if (!currentRoom_) {
        const AppDelegate* app = getAppDelegate();
        currentRoom_ = app ? app->currentChatRoom() : nullptr;
    }
    buildView();
    // Every load stores "TRUE" under "MyInvitions" in the standard defaults.
    platform::UserDefaults::standard().setValue(QStringLiteral("MyInvitions"), QStringLiteral("TRUE"));
    setTitle(QStringLiteral("Settings"));
    if (!currentRoom_) {
        // Outside a room there is nobody to invite or ban.
        hideControllerPanel();
        return;
    }
    if (const std::shared_ptr<ChatPMServer> server = currentRoom_->pm_server()) {
        setTitle(QStringLiteral("Pocketmine Server"));
        // If the server has no name, its hostname is shown instead.
        lblTitle_->setText(server->server_name().isNull() ? server->hostname() : server->server_name());
        lblDescription_->setWordWrap(true);
        lblDescription_->setText(server->desc());
        currentUsers_ = currentRoom_->usersInRoom();
        hideControllerPanel();
        colUsers_->reloadData();
        establishVPNConnection();
    } else {
        lblTitle_->setText(currentRoom_->topic());
        lblDescription_->setText(currentRoom_->desc());
        currentUsers_ = currentRoom_->usersInRoom();
        colUsers_->reloadData();
        barBtnDone_ = titleBarButton(QStringLiteral("Done"));
        connect(barBtnDone_, &QPushButton::clicked, this, [this] { onClickDone(); });
        navigationItem()->setRightItem(barBtnDone_);
        // Screens pushed from here go back with "Done".
        navigationItem()->setBackButtonTitle(QStringLiteral("Done"));
        const std::shared_ptr<ChatUser> host = currentRoom_->host();
        // With no host the label reads "Hosted by " with nothing after it; a host without an alias
        // is shown by name.
        lblBottom_->setText(QStringLiteral("Hosted by %1")
                                .arg(!host                    ? QString()
                                     : host->alias().isNull() ? host->name()
                                                              : host->alias()));
    }
    // The private switch shows the inverse of the room's public flag.
    switchPrivate_->setChecked(!currentRoom_->public_().toBool());
    switchVoice_->setChecked(currentRoom_->voice_enabled().toBool());
    const bool mayEdit = signedInUserMayEditRoom(*currentRoom_);
    switchPrivate_->setEnabled(mayEdit);
    switchVoice_->setEnabled(mayEdit);
    if (!signedInUserHosts()) {
        hideControllerPanel();
    }
}

void EditRoomVC::hideControllerPanel() {
    viewControllerPanel_->hide();
    // The panel's size members are zeroed along with hiding the panel, so nothing sized from them
    // later leaves room for it.
    controllerPanelHeight_ = 0;
    controllerPanelTop_ = 0;
    viewControllerPanel_->setFixedHeight(0);
}

bool EditRoomVC::signedInUserHosts() const {
    const AppDelegate* app = getAppDelegate();
    const std::shared_ptr<ChatUser> me = app ? app->userLoggedIn() : nullptr;
    const std::shared_ptr<ChatUser> host = currentRoom_ ? currentRoom_->host() : nullptr;
    // False when nobody is signed in, there is no room or the room has no host.
    return me && host && host->isEqualToUser(*me);
}

void EditRoomVC::onClickDone() {
    showLoadingView(this);
    QPointer<EditRoomVC> self(this);
    const std::shared_ptr<ChatRoom> room = currentRoom_;
    // Arguments in order: room id, category, topic and description as they are, kSlots, voice from
    // its switch, public as the inverse of the private switch, the inverse of the survival flag,
    // and an empty list. On success the room is marked dirty and its clean copy is set from the
    // reply even if the screen has closed; only then is the open screen popped. On failure the
    // screen stays open with an alert.
    ChatAPIHandler::sharedAPIClient().editRoom(
        room->id().json().toVariant(), room->category_id().json().toVariant(), room->topic(), room->desc(),
        kSlots, switchVoice_->isChecked(), !switchPrivate_->isChecked(), !room->survival().toBool(),
        QVariantList(),
        [self, room](const QJsonValue& data) {
            room->isDirty.set(true);
            room->cleanObject.set(JsonMapper::recordFromData<ChatRoom>(Utils::getDataFromObject(data)));
            if (!self) {
                return;
            }
            removeLoadingView(self);
            if (platform::NavigationController* navigation = self->navigationController()) {
                navigation->popScreen(true);
            }
        },
        [self](const BackendError& error) {
            if (self) {
                removeLoadingView(self);
                showAlert(self, QStringLiteral("Error"), error, QStringLiteral("OK"));
            }
        });
}

void EditRoomVC::onBtnInviteTapped() {
    // Both buttons hand off to storyboard segues, which prepareForSegue wires up.
    performSegue(QStringLiteral("inviteFriend"), btnInvite_);
}

void EditRoomVC::onBtnBanListTapped() {
    performSegue(QStringLiteral("banList"), btnBanList_);
}

void EditRoomVC::prepareForSegue(const platform::Segue& segue, QObject*) {
    if (segue.identifier == QLatin1String("inviteFriend")) {
        // The friend picker reports back to this screen through friendPicked.
        if (auto* picker = dynamic_cast<FriendPicker*>(segue.destination)) {
            picker->setPickerDelegate(this);
        }
    } else if (segue.identifier == QLatin1String("banList")) {
        if (auto* banList = qobject_cast<BanListVC*>(segue.destination)) {
            const AppDelegate* delegate = getAppDelegate();
            // The ban list gets this room and the signed-in user, or null if nobody is signed in.
            banList->setRoom(currentRoom_, delegate ? delegate->userLoggedIn() : nullptr);
        }
    }
}

int EditRoomVC::numberOfItems(platform::CollectionView&) {
    return static_cast<int>(currentUsers_.size());
}

platform::CollectionViewCell* EditRoomVC::cellForItem(platform::CollectionView& view, int item) {
    // The cast relies on the factory registered in buildView for this identifier.
    auto* cell = static_cast<FriendCell*>(view.dequeueReusableCell(userCellIdentifier));
    cell->setUserValue(currentUsers_.at(item));
    return cell;
}

void EditRoomVC::didSelectItem(platform::CollectionView& view, int item) {
    auto* cell = static_cast<FriendCell*>(view.cellForItem(item));
    // The user's actions are anchored to the tapped cell's picture.
    showUserActions(currentUsers_.at(item), cell->mImageFriend());
}

void EditRoomVC::friendPicked(const RecordList<ChatUserFriend>& friends) {
    // An empty pick does nothing. Friends without an account are dropped by accountIdsOf, and an
    // alert is shown if none remain.
    if (friends.isEmpty()) {
        return;
    }
    const QVariantList ids = accountIdsOf(friends);
    if (ids.isEmpty()) {
        showAlert(this, QStringLiteral("Invitation"), QStringLiteral("None of users are joining the app"),
                  QStringLiteral("OK"));
        return;
    }
    showLoadingView(this);
    QPointer<EditRoomVC> self(this);
    // The count reported is the number of ids sent. For example, if three friends are picked and
    // two have accounts, the alert reads "Sent invitation to 2 users".
    const qsizetype count = ids.size();
    ChatAPIHandler::sharedAPIClient().sendInvitation(
        currentRoom_->id().json().toVariant(), ids,
        [self, count](const QJsonValue&) {
            if (self) {
                removeLoadingView(self);
                showAlert(self, QStringLiteral("Invitation"),
                          QStringLiteral("Sent invitation to %1 users").arg(count), QStringLiteral("OK"));
            }
        },
        [self](const BackendError&) {
            if (self) {
                removeLoadingView(self);
                showAlert(self, QStringLiteral("Invitation"), QStringLiteral("Error sending invitations"),
                          QStringLiteral("OK"));
            }
        });
}
