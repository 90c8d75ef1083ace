/*
 * Shows the signed-in user's rooms in two sections: servers, which are every category but chat,
 * and chats. Each appearance reloads the rooms through loadRooms and stores them in chatRooms_.
 * roomsOf filters that list for a section on every call, so rows are counted and fetched from the
 * same filter. Selecting an offline room only alerts. A chat room is joined as listed. A server is
 * re-created as a hub by its host, or joined as a hub by anyone else, and after the hand-off the
 * comms mode is set and the joinRoom segue runs.
 */
#include "screens/rooms/HistoryVC.h"

#include "app/AppDelegate.h"
#include "app/ScreenHelpers.h"
#include "backend/ChatAPIHandler.h"
#include "backend/Utils.h"
#include "model/ChatRoom.h"
#include "model/ChatUser.h"
#include "platform/ui/ImageStore.h"
#include "platform/ui/TableView.h"
#include "screens/common/ChatTVCell.h"
#include "screens/common/RoomLists.h"
#include "screens/servers/HostedTVCell.h"
#include "screens/servers/ServerTVCell.h"
#include "vpn/MCPECommsHandler.h"

#include <QLabel>
#include <QPointer>
#include <QVBoxLayout>

const QString HistoryVC::storyboardID = QStringLiteral("HistoryVC");

namespace {

constexpr int kRowHeight = 91;
constexpr int kHeaderHeight = 45;
constexpr qint64 kPocketMineCategory = 2;
constexpr qint64 kChatCategory = 3;
constexpr qint64 kOnline = 1;
const QColor kHeaderTextColor(62, 42, 30);
const QColor kHeaderColor(210, 210, 210);

// Section indices used by the table's callbacks.
enum Section { ServerSection = 0, ChatSection = 1 };

// Dequeues by the cell type's own identifier. The static_cast holds because viewDidLoad registers
// each identifier with a factory of that type.
template <typename Cell>
platform::TableViewCell* filledCell(platform::TableView& table, std::shared_ptr<ChatRoom> room) {
    auto* cell = static_cast<Cell*>(table.dequeueReusableCell(Cell::reuseIdentifier));
    cell->setValue(std::move(room));
    return cell;
}

bool isChat(const ChatRoom& room) {
    return room.category_id().toInt() == kChatCategory;
}

} // namespace

void HistoryVC::viewDidLoad() {
    setTitle(QStringLiteral("History"));
    platform::ImageStore::setBackgroundPattern(this, QStringLiteral("subtlenet2.png"));
    mTableHistory_ = new platform::TableView(this);
    mTableHistory_->setRowHeight(kRowHeight);
    mTableHistory_->registerCell(ServerTVCell::reuseIdentifier, [] { return new ServerTVCell; });
    mTableHistory_->registerCell(HostedTVCell::reuseIdentifier, [] { return new HostedTVCell; });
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
    // The request lambda receives loadRooms' success and error callbacks and passes them to
    // getAllMyRooms.
    loadRooms(
        this,
        [](auto onSuccess, auto onError) {
            ChatAPIHandler::sharedAPIClient().getAllMyRooms(std::move(onSuccess), std::move(onError));
        },
        [self](RecordList<ChatRoom> rooms) {
            // Replaces the whole list, so both sections are recomputed by reloadData.
            self->chatRooms_ = std::move(rooms);
            self->mTableHistory_->reloadData();
        });
}

// Rebuilt on each call. For rooms of categories 3, 1 and 2, section 0 holds the 1 and the 2 and
// section 1 holds the 3.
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
    // A row past the end of the section gives null.
    return indexPath.row < rooms.size() ? rooms.at(indexPath.row) : nullptr;
}

int HistoryVC::numberOfSections(platform::TableView&) {
    return 2;
}

int HistoryVC::numberOfRows(platform::TableView&, int section) {
    return roomsOf(section).size();
}

platform::TableViewCell* HistoryVC::cellForRow(platform::TableView& table,
                                               const platform::IndexPath& indexPath) {
    std::shared_ptr<ChatRoom> room = roomAt(indexPath);
    // The chosen cell type follows the room's category, not its section. Hosted and plain servers
    // share section 0.
    switch (room->category_id().toInt()) {
    case kChatCategory:
        return filledCell<ChatTVCell>(table, std::move(room));
    case kPocketMineCategory:
        return filledCell<HostedTVCell>(table, std::move(room));
    default:
        // A game server, and any kind of room the backend may add: they count among the servers.
        return filledCell<ServerTVCell>(table, std::move(room));
    }
}

int HistoryVC::heightForHeader(platform::TableView&, int) {
    return kHeaderHeight;
}

QWidget* HistoryVC::viewForHeader(platform::TableView&, int section) {
    // Any section other than ServerSection is titled "Chat".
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
    // The online check comes first, so an offline chat or server is never joined.
    if (room->status().toInt() != kOnline) {
        showAlert(this, QStringLiteral("This host is offline."),
                  QStringLiteral("You can't join to this host because it is offline now!"),
                  QStringLiteral("OK"));
        return;
    }
    if (isChat(*room)) {
        joinListedRoom(this, *room);
        return;
    }
    const AppDelegate* delegate = getAppDelegate();
    const std::shared_ptr<ChatUser> me = delegate ? delegate->userLoggedIn() : nullptr;
    const std::shared_ptr<ChatUser> host = room->host();
    // The room counts as the user's only when both ids are present and equal as integers. An empty
    // signed-in id never matches.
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
    QPointer<HistoryVC> self(this);
    const QVariant hubId = room.hub_id();
    const QVariant chatId = room.id().json().toVariant();
    joinThroughHandOff(
        this,
        [self, hubId, chatId, asHost](ChatAPIHandler::SuccessCB onSuccess, ChatAPIHandler::ErrorCB onError) {
            // The hub call waits for the signed-in user id. createHub and joinHub take the same
            // arguments, so a member pointer picks between them.
            readSignedInUserId(self, [=](const QVariant& userId) {
                ChatAPIHandler& api = ChatAPIHandler::sharedAPIClient();
                const auto hubRequest = asHost ? &ChatAPIHandler::createHub : &ChatAPIHandler::joinHub;
                (api.*hubRequest)(hubId, userId, chatId, Utils::connectedViaWifi(), Utils::getPhoneType(),
                                  onSuccess, onError);
            });
        },
        [self, asHost] {
            // Runs only after the hand-off succeeds. The comms mode is set before the segue opens
            // the room.
            MCPECommsHandler::sharedInstance().setMode(asHost ? MCPECommsHandler::hosting
                                                              : MCPECommsHandler::joining);
            self->performSegue(QStringLiteral("joinRoom"), self);
        });
}
