/*
 * Lists the signed-in user's saved rooms of the kind viewType names, fetched from the chat API by
 * category each time the screen appears. Rows are MyRoomTVCell cells whose swipe buttons lead
 * either to editing, through the same AddRoomSegue that "+" uses, or to deletion followed by a
 * fresh fetch. Tapping a server row creates a hub for it with the user's stored credentials, then
 * sets the comms handler to hosting and segues to "joinRoom"; a chat row is handed to
 * joinListedRoom. Every network callback holds the screen through a QPointer and does nothing once
 * the screen is gone.
 */
#include "screens/servers/MyRoomsListVC.h"

#include "app/AppDelegate.h"
#include "app/JoinHandOff.h"
#include "app/ScreenHelpers.h"
#include "backend/AuthenticationManager.h"
#include "backend/ChatAPIHandler.h"
#include "backend/Utils.h"
#include "model/ChatRoom.h"
#include "model/ChatUser.h"
#include "model/JsonMapper.h"
#include "platform/ui/ImageStore.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/Segue.h"
#include "platform/ui/TableView.h"
#include "screens/common/BarButtons.h"
#include "screens/common/RoomLists.h"
#include "screens/common/UserCredentials.h"
#include "screens/servers/AddRoomVC.h"
#include "screens/servers/MyRoomTVCell.h"
#include "vpn/MCPECommsHandler.h"

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

const QString MyRoomsListVC::storyboardID = QStringLiteral("MyRoomsListVC");
// These equal the strings ServersVC::hostViewTypeFor writes into viewType; only hostUserServer is
// compared, so any other value, empty included, shows the chat list.
const QString MyRoomsListVC::hostUserServer = QStringLiteral("hostUserServer");
const QString MyRoomsListVC::hostChat = QStringLiteral("hostChat");

namespace {

constexpr int kRowHeight = 60;
// Category numbers sent to getMyRooms, one for the server list and one for the chat list.
constexpr int kServerCategory = 1;
constexpr int kChatCategory = 3;
const QString kSelectText =
    QStringLiteral("Please select one of your saved Servers below, or tap + to create a new one");

// Takes the loading view down before the alert so the spinner does not stay over it.
void showError(platform::Screen* screen, const QString& title, const BackendError& text) {
    removeLoadingView(screen);
    showAlert(screen, title, text, QStringLiteral("OK"));
}

} // namespace

void MyRoomsListVC::viewDidLoad() {
    viewTopBar_ = new QWidget(this);
    viewTopBar_->setAutoFillBackground(true);
    txtDescription_ = new QLabel(viewTopBar_);
    txtDescription_->setWordWrap(true);
    auto* topLayout = new QVBoxLayout(viewTopBar_);
    topLayout->addWidget(txtDescription_);
    // viewType is read here, so it must be set before the view loads; the description text for
    // chats is only set later, in viewDidAppear.
    if (isServerList()) {
        setTitle(QStringLiteral("Host Server"));
        QPalette palette = viewTopBar_->palette();
        palette.setColor(QPalette::Window, QColor(60, 108, 32));
        viewTopBar_->setPalette(palette);
        txtDescription_->setStyleSheet(QStringLiteral("color: white;"));
        txtDescription_->setText(kSelectText);
    } else {
        setTitle(QStringLiteral("Host Chat"));
        txtDescription_->setStyleSheet(QStringLiteral("color: #3e2a1e;"));
        if (platform::NavigationController* navigation = navigationController()) {
            // Tints the navigation bar brown; ServersVC sets it back to green each time it
            // appears.
            navigation->navigationBar()->setTintColor(QColor(86, 61, 41));
        }
    }
    platform::ImageStore::setBackgroundPattern(this, QStringLiteral("subtlenet2.png"));
    barBtnNewRoom_ = imageBarButton(QStringLiteral("icon_new.png"));
    barBtnNewRoom_->setObjectName(QStringLiteral("barBtnNewRoom"));
    // The button is enabled or disabled on each appearance according to sign-in, see
    // viewDidAppear.
    connect(barBtnNewRoom_, &QPushButton::clicked, this, [this] { newRoom(); });
    navigationItem()->setRightItem(barBtnNewRoom_);

    tvRooms_ = new platform::TableView(this);
    tvRooms_->setRowHeight(kRowHeight);
    tvRooms_->registerCell(MyRoomTVCell::reuseIdentifier, [] { return new MyRoomTVCell; });
    tvRooms_->setDataSource(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(viewTopBar_);
    layout->addWidget(tvRooms_, 1);
}

void MyRoomsListVC::viewDidAppear(bool animated) {
    platform::Screen::viewDidAppear(animated);
    // Sign-in is checked again on every appearance: without it "+" is disabled, the description
    // asks for a Game Center login and refreshView shows its error alert instead of fetching.
    const bool signedIn = AuthenticationManager::sharedInstance().isAuthenticated();
    barBtnNewRoom_->setEnabled(signedIn);
    txtDescription_->setText(signedIn ? kSelectText : QStringLiteral("Please login to Game Center."));
    refreshView();
}

void MyRoomsListVC::refreshView() {
    if (!AuthenticationManager::sharedInstance().isAuthenticated()) {
        showAlert(
            this, QStringLiteral("Error"),
            QStringLiteral("Unable to retrieve your servers list. You should be logged in to Game Center. "
                           "Otherwise you won't be able to host servers."),
            QStringLiteral("OK"));
        return;
    }
    const AppDelegate* app = getAppDelegate();
    // With no app delegate or no logged-in user the request is still sent, with a null id.
    const std::shared_ptr<ChatUser> me = app ? app->userLoggedIn() : nullptr;
    showLoadingView(this);
    // The QPointer becomes null if the screen is destroyed before the reply arrives, so each
    // callback checks it before touching the screen.
    QPointer<MyRoomsListVC> self(this);
    ChatAPIHandler::sharedAPIClient().getMyRooms(
        me ? me->id().json().toVariant() : QVariant(), isServerList() ? kServerCategory : kChatCategory,
        [self](const QJsonValue& data) {
            if (!self) {
                return;
            }
            removeLoadingView(self);
            // Replaces the whole list; reloadData then asks numberOfRows and cellForRow again.
            self->chatRooms_ = JsonMapper::recordsFromData<ChatRoom>(Utils::getDataFromObject(data));
            self->tvRooms_->reloadData();
        },
        [self](const BackendError& error) {
            if (self) {
                showError(self, QStringLiteral("Error"), error);
            }
        });
}

void MyRoomsListVC::newRoom() {
    // A null room makes AddRoomVC a form for a new room; the Edit button sets currentRoom_ to a
    // row's room before the same segue.
    currentRoom_ = nullptr;
    performSegue(QStringLiteral("AddRoomSegue"), nullptr);
}

void MyRoomsListVC::prepareForSegue(const platform::Segue& segue, QObject*) {
    if (segue.identifier == QLatin1String("AddRoomSegue")) {
        if (auto* form = qobject_cast<AddRoomVC*>(segue.destination)) {
            form->setRoom(currentRoom_);
            // True for the server list, false for chats.
            form->setHostType(isServerList());
        }
    }
}

QList<platform::SwipeableTableViewCell::UtilityButton> MyRoomsListVC::rightButtons() const {
    // The order matters: didTriggerRightUtilityButtonWithIndex treats index 0 as Edit and 1 as
    // Delete.
    return {{QStringLiteral("Edit"), QColor(114, 178, 73)}, {QStringLiteral("Delete"), QColor(202, 0, 9)}};
}

int MyRoomsListVC::numberOfRows(platform::TableView&, int) {
    return static_cast<int>(chatRooms_.size());
}

platform::TableViewCell* MyRoomsListVC::cellForRow(platform::TableView& table,
                                                   const platform::IndexPath& indexPath) {
    auto* cell = static_cast<MyRoomTVCell*>(table.dequeueReusableCell(MyRoomTVCell::reuseIdentifier));
    cell->setValue(chatRooms_.at(indexPath.row));
    // Cells are reused, so the row is written again on every configuration; the swipe handler
    // reads it back to find the room.
    cell->setProperty("tag", indexPath.row);
    cell->setRightUtilityButtons(rightButtons());
    cell->setDelegate(this);
    return cell;
}

int MyRoomsListVC::heightForHeader(platform::TableView&, int) {
    return 1;
}

void MyRoomsListVC::didTriggerRightUtilityButtonWithIndex(platform::SwipeableTableViewCell& cell, int index) {
    const int row = cell.property("tag").toInt();
    // A tag from before a fetch can point past a shorter list; such a press is ignored.
    if (row < 0 || row >= chatRooms_.size()) {
        return;
    }
    currentRoom_ = chatRooms_.at(row);
    if (index == 0) {
        performSegue(QStringLiteral("AddRoomSegue"), nullptr);
    } else if (index == 1) {
        deleteRoom(*currentRoom_);
    }
}

bool MyRoomsListVC::shouldHideUtilityButtonsOnSwipe(platform::SwipeableTableViewCell& cell) {
    // Closes the open buttons with an animation and lets the swipe hide them.
    cell.hideUtilityButtonsAnimated(true);
    return true;
}

void MyRoomsListVC::deleteRoom(const ChatRoom& room) {
    showLoadingView(this);
    QPointer<MyRoomsListVC> self(this);
    // On success the list is fetched again rather than changed locally; on failure the backend's
    // error is replaced by a fixed message.
    ChatAPIHandler::sharedAPIClient().deleteRoom(
        room.id().json().toVariant(),
        [self](const QJsonValue&) {
            if (self) {
                removeLoadingView(self);
                self->refreshView();
            }
        },
        [self](const BackendError&) {
            if (self) {
                showError(self, QStringLiteral("ERROR"), QStringLiteral("Failed to delete the chat"));
            }
        });
}

void MyRoomsListVC::didSelectRow(platform::TableView&, const platform::IndexPath& indexPath) {
    const ChatRoom& room = *chatRooms_.at(indexPath.row);
    // Server rows are hosted from this screen; chat rows go through the shared joinListedRoom.
    if (isServerList()) {
        hostServer(room);
    } else {
        joinListedRoom(this, room);
    }
}

void MyRoomsListVC::hostServer(const ChatRoom& room) {
    showLoadingView(this);
    QPointer<MyRoomsListVC> self(this);
    // The ids are copied out before the asynchronous chain, so the lambdas hold no reference into
    // chatRooms_, which a fetch can replace.
    const QString hubId = room.hub_id();
    const QVariant roomId = room.id().json().toVariant();
    // Chain: read the stored credentials, create a hub from the room's hub id, the user id in
    // those credentials, the room id, whether the device is on Wi-Fi and its phone type, then let
    // handleJoinRoom process the reply; self is checked again at each step.
    readUserCredentials(this, [self, hubId, roomId](const QVariantMap& credentials) {
        ChatAPIHandler::sharedAPIClient().createHub(
            hubId, credentials.value(AuthenticationManager::userIdKey), roomId, Utils::connectedViaWifi(),
            Utils::getPhoneType(),
            [self](const QJsonValue& data) {
                if (!self) {
                    return;
                }
                handleJoinRoom(data.toObject(), [self] {
                    if (!self) {
                        return;
                    }
                    // Hosting mode is set before the lobby segue, which passes the screen itself
                    // as sender.
                    MCPECommsHandler::sharedInstance().setMode(MCPECommsHandler::hosting);
                    removeLoadingView(self);
                    self->performSegue(QStringLiteral("joinRoom"), self);
                });
            },
            [self](const BackendError& error) {
                if (self) {
                    showError(self, QStringLiteral("ERROR"), error);
                }
            });
    });
}
