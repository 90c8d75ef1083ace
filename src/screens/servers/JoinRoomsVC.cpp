/*
 * Builds the "Join Chat" screen: three tab buttons above a table of chats, plus a hidden search
 * bar whose search display controller has its own results table. A tab tap sets the three tab
 * flags, and refreshView turns them into a privacy value for loadRoomList. A reply is stored in
 * chatRooms_ only if no newer load has started. While the screen is shown, a timer repeats the
 * load. The data source methods serve both tables, and roomsOf picks chatRooms_ or searchResults_
 * depending on which table is asking.
 */
#include "screens/servers/JoinRoomsVC.h"

#include "app/ScreenHelpers.h"
#include "backend/AuthenticationManager.h"
#include "model/ChatRoom.h"
#include "platform/ui/ImageStore.h"
#include "platform/ui/NavigationBar.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/SearchBar.h"
#include "platform/ui/SearchDisplayController.h"
#include "platform/ui/TableView.h"
#include "screens/common/BarButtons.h"
#include "screens/common/ChatTVCell.h"
#include "screens/common/ListControls.h"
#include "screens/common/RoomLists.h"

#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

const QString JoinRoomsVC::storyboardID = QStringLiteral("JoinRoomsVC");

namespace {

constexpr int kRowHeight = 91;
constexpr int kChatCategory = 3;
const QColor kTabColor(86, 61, 41);

// The backend's privacy of a chat list: 0 public, 1 private, 2 the friends' chats.
qint64 privacyOf(bool isPrivate, bool isFriends) {
    return isFriends ? 2 : isPrivate ? 1 : 0;
}

} // namespace

void JoinRoomsVC::viewDidLoad() {
    setTitle(QStringLiteral("Join Chat"));
    if (platform::NavigationController* navigation = navigationController()) {
        navigation->navigationBar()->setTintColor(kTabColor);
    }
    platform::ImageStore::setBackgroundPattern(this, QStringLiteral("subtlenet2.png"));

    // The right bar button opens the search; it does not create a room.
    barBtnNewRoom_ = imageBarButton(QStringLiteral("icon_search.png"));
    connect(barBtnNewRoom_, &QPushButton::clicked, this, [this] { searchButtonClicked(); });
    navigationItem()->setRightItem(barBtnNewRoom_);

    const auto onTab = [this](QObject* sender) { onBtnClick(sender); };
    btnPublic_ = tabButton(this, QStringLiteral("Public"), onTab);
    btnPrivate_ = tabButton(this, QStringLiteral("Private"), onTab);
    btnFriends_ = tabButton(this, QStringLiteral("Friends"), onTab);
    searchBar_ = new platform::SearchBar(this);
    searchBar_->setTintColor(kTabColor);
    searchBar_->hide();
    tvRooms_ = new platform::TableView(this);
    tvRooms_->setRowHeight(kRowHeight);
    // Each table registers the cell it dequeues in cellForRow; without this, dequeueReusableCell
    // has no factory for that identifier.
    tvRooms_->registerCell(ChatTVCell::reuseIdentifier, [] { return new ChatTVCell; });
    tvRooms_->setDataSource(this);

    searchDisplay_ = new platform::SearchDisplayController(searchBar_, tvRooms_, this);
    platform::TableView* results = searchDisplay_->searchResultsTableView();
    results->setRowHeight(kRowHeight);
    results->registerCell(ChatTVCell::reuseIdentifier, [] { return new ChatTVCell; });
    // The search text is filtered against chatRooms_, the list already loaded, so no backend
    // request is made. Returning true lets the results table reload after each change.
    searchDisplay_->setShouldReloadTableForSearchString([this](const QString& text, const QString& scope) {
        filterContentForSearchText(text, scope);
        return true;
    });
    connect(searchBar_, &platform::SearchBar::cancelButtonClicked, this,
            [this] { searchBarCancelButtonClicked(); });

    auto* tabs = new QHBoxLayout;
    tabs->setSpacing(0);
    tabs->addWidget(btnPublic_);
    tabs->addWidget(btnPrivate_);
    tabs->addWidget(btnFriends_);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(searchBar_);
    layout->addLayout(tabs);
    layout->addWidget(tvRooms_, 1);

    // This paints the Public tab as selected and starts the first load. viewDidAppear loads again
    // soon after, and the counter in refreshView drops whichever reply is outdated.
    onBtnClick(btnPublic_);
}

void JoinRoomsVC::viewDidAppear(bool animated) {
    platform::Screen::viewDidAppear(animated);
    // Loading once before the timer starts shows a list at once instead of after the first 5000 ms
    // interval.
    refreshView();
    // A new timer is made on each appearance; viewDidDisappear deletes it, so only one timer runs
    // at a time.
    refreshTimer_ = new QTimer(this);
    refreshTimer_->setInterval(kRefreshIntervalMs);
    connect(refreshTimer_, &QTimer::timeout, this, &JoinRoomsVC::refreshView);
    refreshTimer_->start();
}

void JoinRoomsVC::viewDidDisappear(bool animated) {
    platform::Screen::viewDidDisappear(animated);
    // Deleting the timer stops it. Nulling the pointer lets the refreshTimer accessor show that
    // none is running.
    delete refreshTimer_;
    refreshTimer_ = nullptr;
}

void JoinRoomsVC::refreshView() {
    // Only the latest load's list is shown: a tab tapped meanwhile makes the earlier one out of date.
    const quint64 load = ++latestLoad_;
    QPointer<JoinRoomsVC> self(this);
    loadRoomList(this, kChatCategory, false, 0, privacyOf(isPrivate_, isFriends_),
                 [self, load](RecordList<ChatRoom> rooms) {
                     // Suppose a tab tap or timer tick starts load 3 while load 2 is still
                     // pending: load 2's reply compares 2 with 3 and is dropped.
                     if (load != self->latestLoad_) {
                         return;
                     }
                     self->chatRooms_ = std::move(rooms);
                     self->tvRooms_->reloadData();
                 });
}

void JoinRoomsVC::onBtnClick(QObject* sender) {
    // Only the three tab buttons change the selection. Any other sender keeps the current tab and
    // only reloads.
    if (sender == btnPublic_ || sender == btnPrivate_ || sender == btnFriends_) {
        paintTabs({btnPublic_, btnPrivate_, btnFriends_}, qobject_cast<QPushButton*>(sender), kTabColor);
        // Exactly one of the three flags ends up true. privacyOf checks isFriends_ first, so the
        // Friends tab sends 2 and the Private tab sends 1.
        isPublic_ = sender == btnPublic_;
        isPrivate_ = sender == btnPrivate_;
        isFriends_ = sender == btnFriends_;
    }
    refreshView();
}

void JoinRoomsVC::searchButtonClicked() {
    searchBar_->show();
    searchBar_->becomeFirstResponder();
    searchDisplay_->setActive(true, true);
}

void JoinRoomsVC::searchBarCancelButtonClicked() {
    // Only the bar is hidden here; searchResults_ keeps the last filter result.
    searchBar_->hide();
}

void JoinRoomsVC::filterContentForSearchText(const QString& searchText, const QString&) {
    searchResults_ = roomsMatchingTopic(chatRooms_, searchText);
}

const RecordList<ChatRoom>& JoinRoomsVC::roomsOf(const platform::TableView& table) const {
    // The tables are compared by address. Any table other than the search results table, tvRooms_
    // included, gets chatRooms_.
    return &table == searchDisplay_->searchResultsTableView() ? searchResults_ : chatRooms_;
}

int JoinRoomsVC::numberOfRows(platform::TableView& table, int) {
    return roomsOf(table).size();
}

platform::TableViewCell* JoinRoomsVC::cellForRow(platform::TableView& table,
                                                 const platform::IndexPath& indexPath) {
    auto* cell = static_cast<ChatTVCell*>(table.dequeueReusableCell(ChatTVCell::reuseIdentifier));
    // The row indexes the same list that numberOfRows counted for this table.
    cell->setValue(roomsOf(table).at(indexPath.row));
    return cell;
}

int JoinRoomsVC::heightForHeader(platform::TableView&, int) {
    // Every section gets a header 1 pixel high.
    return 1;
}

void JoinRoomsVC::didSelectRow(platform::TableView& table, const platform::IndexPath& indexPath) {
    // A user who is not signed in gets an alert and nothing is joined.
    if (!AuthenticationManager::sharedInstance().isAuthenticated()) {
        showAlert(
            this, QStringLiteral("Error"),
            QStringLiteral("Unable to join to the room. You should be logged in to Game Center. Otherwise "
                           "you won't be able to join to rooms."),
            QStringLiteral("OK"));
        return;
    }
    // The room comes from the list of the table that was tapped, so a tap during a search joins
    // the matching result.
    joinListedRoom(this, *roomsOf(table).at(indexPath.row));
}
