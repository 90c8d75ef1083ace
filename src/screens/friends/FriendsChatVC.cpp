/*
 * Drives the friends' rooms screen. viewDidLoad builds a table with one section per room, each
 * under a header for its host, plus a pull-to-refresh control and a repeating timer; both of these
 * call refreshView. viewDidAppear loads at once and starts the timer only when the user is
 * authenticated, and viewDidDisappear stops the timer. refreshView fetches the rooms, waits for
 * the hosts' aliases, then swaps the rooms into chatRooms_ and reloads the table. The data-source
 * methods read only chatRooms_, so the rows and a tap both use the list of the last reload.
 */
#include "screens/friends/FriendsChatVC.h"

#include "app/JoinHandOff.h"
#include "app/ScreenHelpers.h"
#include "backend/AuthenticationManager.h"
#include "backend/ChatAPIHandler.h"
#include "model/ChatRoom.h"
#include "model/ChatUser.h"
#include "model/JsonMapper.h"
#include "platform/ui/ImageStore.h"
#include "platform/ui/RefreshControl.h"
#include "platform/ui/TableView.h"
#include "screens/common/RoomLists.h"
#include "screens/friends/FriendsChatTVCell.h"
#include "screens/friends/FriendsSectionTVCell.h"
#include "screens/servers/ServerTVCell.h"

#include <QJsonArray>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

const QString FriendsChatVC::storyboardID = QStringLiteral("FriendsChatVC");

namespace {
constexpr int kRowHeight = 80;
constexpr int kHeaderHeight = 90;
// Rooms whose category_id is 1 are drawn with the server row instead of the chat row.
constexpr qint64 kServerCategory = 1;
} // namespace

void FriendsChatVC::viewDidLoad() {
    setTitle(QStringLiteral("Friends Chats"));
    platform::ImageStore::setBackgroundPattern(this, QStringLiteral("subtlenet2.png"));
    tvRooms_ = new platform::TableView(this);
    tvRooms_->setRowHeight(kRowHeight);
    // Both row kinds are registered because cellForRow picks one for each room by its category.
    tvRooms_->registerCell(ServerTVCell::reuseIdentifier, [] { return new ServerTVCell; });
    tvRooms_->registerCell(FriendsChatTVCell::reuseIdentifier, [] { return new FriendsChatTVCell; });
    tvRooms_->setDataSource(this);
    refreshControl_ = new platform::RefreshControl;
    connect(refreshControl_, &platform::RefreshControl::refreshRequested, this, [this] { refreshView(); });
    tvRooms_->setRefreshControl(refreshControl_);
    refreshTimer_ = new QTimer(this);
    refreshTimer_->setInterval(kRefreshIntervalMs);
    // The timer is created stopped; viewDidAppear starts it.
    connect(refreshTimer_, &QTimer::timeout, this, [this] { refreshView(); });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(tvRooms_);
}

void FriendsChatVC::viewDidAppear(bool animated) {
    platform::Screen::viewDidAppear(animated);
    // When the user is not authenticated, an alert is shown and nothing is loaded or started, so
    // the list stays as it was.
    if (!AuthenticationManager::sharedInstance().isAuthenticated()) {
        showAlert(this, QStringLiteral("Error"),
                  QStringLiteral("Unable to retrieve chats. You should be logged in to Game Center."),
                  QStringLiteral("OK"));
        return;
    }
    refreshView();
    refreshTimer_->start();
}

void FriendsChatVC::viewDidDisappear(bool animated) {
    platform::Screen::viewDidDisappear(animated);
    refreshTimer_->stop();
}

void FriendsChatVC::endLoading() {
    removeLoadingView(this);
    // Both the loading overlay and the pull-to-refresh spinner are ended, whichever of them
    // started the load.
    refreshControl_->endRefreshing();
}

void FriendsChatVC::refreshView() {
    showLoadingView(this);
    // With this guard, a reply that arrives after the screen is destroyed does nothing.
    QPointer<FriendsChatVC> self(this);
    ChatAPIHandler::sharedAPIClient().getFriendRooms(
        [self](const QJsonValue& data) {
            if (!self) {
                return;
            }
            RecordList<ChatRoom> rooms = JsonMapper::recordsFromJson<ChatRoom>(data.toArray());
            RecordList<ChatUser> hosts;
            for (const std::shared_ptr<ChatRoom>& room : rooms) {
                // Rooms without a host add nothing here; their headers show a placeholder user.
                if (const std::shared_ptr<ChatUser> host = room->host()) {
                    hosts.append(host);
                }
            }
            // The rows wait for the hosts' aliases; until they are redrawn, the rows and a tap on them keep
            // to the rooms on show.
            fillAliasesForUsers(hosts, [self, rooms = std::move(rooms)] {
                if (self) {
                    // The table takes the new rooms before the strip closes: closing it lays the rows out
                    // again, and a table lays out with the counts of its last reload.
                    self->chatRooms_ = rooms;
                    self->tvRooms_->reloadData();
                    self->endLoading();
                }
            });
        },
        [self](const BackendError&) {
            if (self) {
                self->endLoading();
            }
        });
}

// There is one section per room, each with a single row, so indexPath.section indexes chatRooms_
// and each header describes its own room's host.
int FriendsChatVC::numberOfSections(platform::TableView&) {
    return static_cast<int>(chatRooms_.size());
}

int FriendsChatVC::numberOfRows(platform::TableView&, int) {
    return 1;
}

platform::TableViewCell* FriendsChatVC::cellForRow(platform::TableView& table,
                                                   const platform::IndexPath& indexPath) {
    const std::shared_ptr<ChatRoom>& room = chatRooms_.at(indexPath.section);
    // category_id 1 gives a ServerTVCell. Any other value gives a FriendsChatTVCell, including one
    // that does not convert (toInt yields 0). The static casts rely on the identifiers registered
    // in viewDidLoad.
    if (room->category_id().toInt() == kServerCategory) {
        auto* cell = static_cast<ServerTVCell*>(table.dequeueReusableCell(ServerTVCell::reuseIdentifier));
        cell->setValue(room);
        return cell;
    }
    auto* cell =
        static_cast<FriendsChatTVCell*>(table.dequeueReusableCell(FriendsChatTVCell::reuseIdentifier));
    cell->setValue(room);
    return cell;
}

int FriendsChatVC::heightForHeader(platform::TableView&, int) {
    return kHeaderHeight;
}

QWidget* FriendsChatVC::viewForHeader(platform::TableView&, int section) {
    // A new header widget is built for each section; none is reused.
    auto* header = new FriendsSectionTVCell;
    header->setValue(chatRooms_.at(section));
    return header;
}

void FriendsChatVC::didSelectRow(platform::TableView&, const platform::IndexPath& indexPath) {
    // Rooms of every category, servers included, are joined as rooms.
    joinListedRoom(this, *chatRooms_.at(indexPath.section));
}
