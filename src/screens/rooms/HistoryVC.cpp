#include "screens/rooms/HistoryVC.h"

#include "app/AppDelegate.h"
#include "app/ScreenHelpers.h"
#include "backend/AuthenticationManager.h"
#include "backend/ChatAPIHandler.h"
#include "backend/Utils.h"
#include "model/ChatRoom.h"
#include "model/ChatUser.h"
#include "platform/ui/ImageStore.h"
#include "platform/ui/TableView.h"
#include "screens/rooms/ChatTVCell.h"
#include "screens/rooms/RoomLists.h"
#include "vpn/MCPECommsHandler.h"

#include <QLabel>
#include <QPointer>
#include <QThreadPool>
#include <QVBoxLayout>

const QString HistoryVC::storyboardID = QStringLiteral("HistoryVC");

namespace {

constexpr int kRowHeight = 91;
constexpr int kHeaderHeight = 45;
constexpr qint64 kChatCategory = 3;
constexpr qint64 kOnline = 1;
// Game traffic modes once inside a server.
constexpr qint64 kHostingMode = 1;
constexpr qint64 kJoiningMode = 2;
const QColor kHeaderTextColor(62, 42, 30);
const QColor kHeaderColor(210, 210, 210);

enum Section { ServerSection = 0, ChatSection = 1 };

bool isChat(const ChatRoom& room) {
    return room.category_id().toInt() == kChatCategory;
}

} // namespace

HistoryVC::HistoryVC(AuthenticationManager* authentication)
    : authentication_(authentication ? *authentication : AuthenticationManager::sharedInstance()) {}

void HistoryVC::viewDidLoad() {
    setTitle(QStringLiteral("History"));
    platform::ImageStore::setBackgroundPattern(this, QStringLiteral("subtlenet2.png"));
    mTableHistory_ = new platform::TableView(this);
    mTableHistory_->setRowHeight(kRowHeight);
    // Every kind of room shows in the chat row until the server lists' rows take the servers.
    mTableHistory_->registerCell(ChatTVCell::reuseIdentifier, [] { return new ChatTVCell; });
    mTableHistory_->setDataSource(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(mTableHistory_);
}

void HistoryVC::viewWillAppear(bool animated) {
    platform::Screen::viewWillAppear(animated);
    refreshView();
}

void HistoryVC::refreshView() {
    QPointer<HistoryVC> self(this);
    loadRooms(
        this,
        [](auto onSuccess, auto onError) {
            ChatAPIHandler::sharedAPIClient().getAllMyRooms(std::move(onSuccess), std::move(onError));
        },
        [self](RecordList<ChatRoom> rooms) {
            self->chatRooms_ = std::move(rooms);
            self->mTableHistory_->reloadData();
        });
}

RecordList<ChatRoom> HistoryVC::roomsOf(int section) const {
    RecordList<ChatRoom> rooms;
    for (const std::shared_ptr<ChatRoom>& room : chatRooms_) {
        if (isChat(*room) == (section == ChatSection))
            rooms.append(room);
    }
    return rooms;
}

std::shared_ptr<ChatRoom> HistoryVC::roomAt(const platform::IndexPath& indexPath) const {
    const RecordList<ChatRoom> rooms = roomsOf(indexPath.section);
    return indexPath.row < rooms.size() ? rooms.at(indexPath.row) : nullptr;
}

int HistoryVC::numberOfSections(platform::TableView&) {
    return 2;
}

int HistoryVC::numberOfRows(platform::TableView&, int section) {
    return roomsOf(section).size();
}

platform::TableViewCell* HistoryVC::cellForRow(platform::TableView& table, const platform::IndexPath& indexPath) {
    auto* cell = static_cast<ChatTVCell*>(table.dequeueReusableCell(ChatTVCell::reuseIdentifier));
    cell->setValue(roomAt(indexPath));
    return cell;
}

int HistoryVC::heightForHeader(platform::TableView&, int) {
    return kHeaderHeight;
}

QWidget* HistoryVC::viewForHeader(platform::TableView&, int section) {
    auto* header = new QLabel(section == ServerSection ? QStringLiteral("Server") : QStringLiteral("Chat"));
    header->setAlignment(Qt::AlignCenter);
    header->setAutoFillBackground(true);
    QPalette colours = header->palette();
    colours.setColor(QPalette::WindowText, kHeaderTextColor);
    colours.setColor(QPalette::Window, kHeaderColor);
    header->setPalette(colours);
    return header;
}

void HistoryVC::didSelectRow(platform::TableView&, const platform::IndexPath& indexPath) {
    const std::shared_ptr<ChatRoom> room = roomAt(indexPath);
    if (!room)
        return;
    if (room->status().toInt() != kOnline) {
        showAlert(this, QStringLiteral("This host is offline."),
                  QStringLiteral("You can't join to this host because it is offline now!"), QStringLiteral("OK"));
        return;
    }
    if (isChat(*room)) {
        joinListedRoom(this, *room);
        return;
    }
    const AppDelegate* delegate = getAppDelegate();
    const std::shared_ptr<ChatUser> me = delegate ? delegate->userLoggedIn() : nullptr;
    const std::shared_ptr<ChatUser> host = room->host();
    const bool mine = me && host && !me->id().isEmpty() && me->id().toInt() == host->id().toInt();
    if (mine)
        recreateServer(*room);
    else
        joinServer(*room);
}

void HistoryVC::recreateServer(const ChatRoom& room) {
    enterServer(room, true);
}

void HistoryVC::joinServer(const ChatRoom& room) {
    enterServer(room, false);
}

void HistoryVC::enterServer(const ChatRoom& room, bool asHost) {
    showLoadingView(this);
    QPointer<HistoryVC> self(this);
    const qint64 mode = asHost ? kHostingMode : kJoiningMode;
    auto entered = [self, mode](const QJsonValue& data) {
        enterJoinedRoom(self, data, [mode] { MCPECommsHandler::sharedInstance().setMode(mode); });
    };
    auto refused = [self](const QString& error) { showJoinFailure(self, error); };
    const QVariant hubId = room.hub_id();
    const QVariant chatId = room.id().json().toVariant();
    const bool wifi = Utils::connectedViaWifi();
    const qint32 phoneType = Utils::getPhoneType();
    AuthenticationManager* authentication = &authentication_;
    // The keychain is read off the user interface's thread; the request reports back on it.
    QThreadPool::globalInstance()->start([=] {
        const QVariant userId = authentication->getUserCredentials().value(AuthenticationManager::userIdKey);
        ChatAPIHandler& api = ChatAPIHandler::sharedAPIClient();
        if (asHost)
            api.createHub(hubId, userId, chatId, wifi, phoneType, entered, refused);
        else
            api.joinHub(hubId, userId, chatId, wifi, phoneType, entered, refused);
    });
}
