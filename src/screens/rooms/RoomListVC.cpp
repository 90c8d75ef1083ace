/*
 * Lists the rooms of one category, or of all categories, in a table with pull-to-refresh and a
 * topic search. The list loads when the screen appears, after a refresh pull and after a category
 * is picked; openCategory stores the category and retitles the category button. The search results
 * table uses this same data source, and roomsOf picks the full or filtered list depending on which
 * table asks. A row tap joins that room, and the new-room button opens the room form with the
 * current category.
 */
#include "screens/rooms/RoomListVC.h"

#include "backend/CacheController.h"
#include "model/ChatRoom.h"
#include "model/ChatRoomCategory.h"
#include "platform/ui/NavigationItem.h"
#include "platform/ui/RefreshControl.h"
#include "platform/ui/SearchBar.h"
#include "platform/ui/SearchDisplayController.h"
#include "platform/ui/Segue.h"
#include "platform/ui/TableView.h"
#include "screens/common/BarButtons.h"
#include "screens/common/RoomLists.h"
#include "screens/rooms/CategoryPicker.h"
#include "screens/rooms/RoomEditVC.h"
#include "screens/rooms/RoomTVCell.h"

#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

const QString RoomListVC::storyboardID = QStringLiteral("RoomListVC");

namespace {
constexpr int kRowHeight = 65;
} // namespace

void RoomListVC::setValue(std::shared_ptr<ChatRoomCategory> category) {
    currentCategory_ = std::move(category);
}

void RoomListVC::viewDidLoad() {
    barBtnNewRoom_ = imageBarButton(QStringLiteral("icon_new.png"));
    connect(barBtnNewRoom_, &QPushButton::clicked, this, [this] { newRoom(); });
    navigationItem()->setRightItem(barBtnNewRoom_);

    // The categories are read from the cache once at load, so categories cached later are not
    // offered in the picker.
    categories_ = CacheController::getInstance().categories();

    btnCategory_ = new QPushButton(this);
    connect(btnCategory_, &QPushButton::clicked, this, [this] { onBtnCategoryTapped(); });
    auto* searchBar = new platform::SearchBar(this);
    tvRooms_ = new platform::TableView(this);
    tvRooms_->setRowHeight(kRowHeight);
    tvRooms_->registerCell(RoomTVCell::reuseIdentifier, [] { return new RoomTVCell; });
    tvRooms_->setDataSource(this);
    refreshControl_ = new platform::RefreshControl;
    // A pull reloads the current category.
    connect(refreshControl_, &platform::RefreshControl::refreshRequested, this, [this] { openCategory(); });
    tvRooms_->setRefreshControl(refreshControl_);

    searchDisplay_ = new platform::SearchDisplayController(searchBar, tvRooms_, this);
    platform::TableView* results = searchDisplay_->searchResultsTableView();
    results->setRowHeight(kRowHeight);
    // The results table needs its own row height and cell registration; roomsOf supplies its rows.
    results->registerCell(RoomTVCell::reuseIdentifier, [] { return new RoomTVCell; });
    // Every change of the search text refilters searchResults_ from chatRooms_ and asks for a
    // reload.
    searchDisplay_->setShouldReloadTableForSearchString([this](const QString& text, const QString& scope) {
        filterContentForSearchText(text, scope);
        return true;
    });

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(btnCategory_);
    layout->addWidget(searchBar);
    // Stretch 1 gives the table all the height left below the button and the search bar.
    layout->addWidget(tvRooms_, 1);
}

void RoomListVC::viewDidAppear(bool animated) {
    platform::Screen::viewDidAppear(animated);
    openCategory(currentCategory_);
}

void RoomListVC::openCategory(std::shared_ptr<ChatRoomCategory> category) {
    QPointer<RoomListVC> self(this);
    // A null category sends an invalid QVariant as its id.
    loadRoomList(this, category ? category->id().json().toVariant() : QVariant(), true, 0, 0,
                 [self](RecordList<ChatRoom> rooms) {
                     // The fetched rooms replace the list; an open search keeps its old results
                     // until the text changes.
                     self->chatRooms_ = std::move(rooms);
                     self->tvRooms_->reloadData();
                 });
    // The category is stored as the request starts, so the button title below shows the requested
    // category before the rooms arrive.
    currentCategory_ = std::move(category);
    btnCategory_->setText(currentCategory_
                              ? QStringLiteral("%1 [tap to change]").arg(currentCategory_->description())
                              : QStringLiteral("All [tap to change]"));
}

void RoomListVC::openCategory() {
    openCategory(currentCategory_);
    // The list comes back behind the loading view; the pull itself is over.
    refreshControl_->endRefreshing();
}

void RoomListVC::onBtnCategoryTapped() {
    QPointer<RoomListVC> self(this);
    pickRoomCategory(QStringLiteral("Select a Category"), categories_, currentCategory_, btnCategory_,
                     [self](std::shared_ptr<ChatRoomCategory> category) {
                         if (self) {
                             self->openCategory(std::move(category));
                         }
                     });
}

void RoomListVC::newRoom() {
    // prepareForSegue passes the current category to the form.
    performSegue(QStringLiteral("newRoom"), nullptr);
}

void RoomListVC::prepareForSegue(const platform::Segue& segue, QObject*) {
    if (segue.identifier == QLatin1String("newRoom")) {
        if (auto* form = qobject_cast<RoomEditVC*>(segue.destination)) {
            // A null room makes the form create a new room.
            form->setValue(currentCategory_, nullptr);
        }
    }
}

void RoomListVC::filterContentForSearchText(const QString& searchText, const QString&) {
    // The scope is ignored, and only room topics are matched against the text.
    searchResults_ = roomsMatchingTopic(chatRooms_, searchText);
}

const RecordList<ChatRoom>& RoomListVC::roomsOf(const platform::TableView& table) const {
    // Tables are told apart by address: the search results table gets the filtered list, and any
    // other table gets the full one.
    return &table == searchDisplay_->searchResultsTableView() ? searchResults_ : chatRooms_;
}

int RoomListVC::numberOfRows(platform::TableView& table, int) {
    return roomsOf(table).size();
}

platform::TableViewCell* RoomListVC::cellForRow(platform::TableView& table,
                                                const platform::IndexPath& indexPath) {
    auto* cell = static_cast<RoomTVCell*>(table.dequeueReusableCell(RoomTVCell::reuseIdentifier));
    cell->setValue(roomsOf(table).at(indexPath.row));
    return cell;
}

int RoomListVC::heightForHeader(platform::TableView&, int) {
    return 1;
}

void RoomListVC::didSelectRow(platform::TableView& table, const platform::IndexPath& indexPath) {
    // The room comes from the same list the tapped table shows, so tapping a search result joins
    // that result.
    joinListedRoom(this, *roomsOf(table).at(indexPath.row));
}
