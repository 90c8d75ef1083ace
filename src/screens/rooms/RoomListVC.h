#pragma once

#include "model/ModelRecord.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TableViewDataSource.h"

class ChatRoom;
class ChatRoomCategory;
class QPushButton;

namespace platform {
class RefreshControl;
class SearchBar;
class SearchDisplayController;
class TableView;
} // namespace platform

// The rooms of one category (of all categories when none is set), with a switcher to another category, pull
// to refresh, a search by topic and a "+" button that opens the room form; a tap on a room joins it.
class RoomListVC : public platform::Screen, public platform::TableViewDataSource {
    Q_OBJECT

public:
    static const QString storyboardID; // "RoomListVC"

    // The category to list; set before the screen is shown.
    void setValue(std::shared_ptr<ChatRoomCategory> category);
    // Loads the category's rooms (all rooms for none), makes it current and retitles the switcher.
    void openCategory(std::shared_ptr<ChatRoomCategory> category);
    // Pull to refresh: reloads the current category.
    void openCategory();
    // The category switcher: a picker of the cached categories.
    void onBtnCategoryTapped();
    // The "+" button.
    void newRoom();
    // Fills searchResults with the rooms whose topic holds the text; the scope is not used.
    void filterContentForSearchText(const QString& searchText, const QString& scope);

    std::shared_ptr<ChatRoomCategory> currentCategory() const { return currentCategory_; }
    const RecordList<ChatRoomCategory>& categories() const { return categories_; }
    const RecordList<ChatRoom>& chatRooms() const { return chatRooms_; }
    const RecordList<ChatRoom>& searchResults() const { return searchResults_; }
    QPushButton* barBtnNewRoom() const { return barBtnNewRoom_; }
    platform::RefreshControl* refreshControl() const { return refreshControl_; }
    platform::TableView* tvRooms() const { return tvRooms_; }
    QPushButton* btnCategory() const { return btnCategory_; }
    platform::SearchDisplayController* searchDisplayController() const { return searchDisplay_; }

    int numberOfRows(platform::TableView& table, int section) override;
    platform::TableViewCell* cellForRow(platform::TableView& table,
                                        const platform::IndexPath& indexPath) override;
    int heightForHeader(platform::TableView& table, int section) override;
    void didSelectRow(platform::TableView& table, const platform::IndexPath& indexPath) override;

protected:
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    // The room form of "newRoom" gets the current category.
    void prepareForSegue(const platform::Segue& segue, QObject* sender) override;

private:
    const RecordList<ChatRoom>& roomsOf(const platform::TableView& table) const;

    std::shared_ptr<ChatRoomCategory> currentCategory_;
    RecordList<ChatRoomCategory> categories_;
    RecordList<ChatRoom> chatRooms_;
    RecordList<ChatRoom> searchResults_;
    QPushButton* barBtnNewRoom_ = nullptr;
    platform::RefreshControl* refreshControl_ = nullptr;
    platform::TableView* tvRooms_ = nullptr;
    QPushButton* btnCategory_ = nullptr;
    platform::SearchDisplayController* searchDisplay_ = nullptr;
};
