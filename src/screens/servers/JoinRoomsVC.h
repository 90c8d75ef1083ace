#pragma once

#include "model/ModelRecord.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TableViewDataSource.h"

class ChatRoom;
class QPushButton;
class QTimer;

namespace platform {
class SearchBar;
class SearchDisplayController;
class TableView;
} // namespace platform

// "Join Chat": the chats in three tabs (public, private, friends), reloaded every 5 seconds while the screen
// is shown, with a search by topic; a tap on a chat joins it once the user is signed in.
class JoinRoomsVC : public platform::Screen, public platform::TableViewDataSource {
    Q_OBJECT

public:
    static const QString storyboardID; // "JoinRoomsVC"
    static constexpr int kRefreshIntervalMs = 5000;

    // Loads the chats of the selected tab; also the refresh timer's action.
    void refreshView();
    // The action of the three tab buttons: selects the sender's tab (any other sender keeps the tab), then
    // reloads.
    void onBtnClick(QObject* sender);
    // Shows the search bar and begins a search.
    void searchButtonClicked();
    void searchBarCancelButtonClicked();
    // Fills searchResults with the chats whose topic holds the text; the scope is not used.
    void filterContentForSearchText(const QString& searchText, const QString& scope);

    bool isPublic() const { return isPublic_; }
    bool isPrivate() const { return isPrivate_; }
    bool isFriends() const { return isFriends_; }
    const RecordList<ChatRoom>& chatRooms() const { return chatRooms_; }
    const RecordList<ChatRoom>& searchResults() const { return searchResults_; }
    QTimer* refreshTimer() const { return refreshTimer_; }
    QPushButton* barBtnNewRoom() const { return barBtnNewRoom_; }
    platform::TableView* tvRooms() const { return tvRooms_; }
    QPushButton* btnPublic() const { return btnPublic_; }
    QPushButton* btnPrivate() const { return btnPrivate_; }
    QPushButton* btnFriends() const { return btnFriends_; }
    platform::SearchBar* searchBar() const { return searchBar_; }
    platform::SearchDisplayController* searchDisplayController() const { return searchDisplay_; }

    int numberOfRows(platform::TableView& table, int section) override;
    platform::TableViewCell* cellForRow(platform::TableView& table,
                                        const platform::IndexPath& indexPath) override;
    int heightForHeader(platform::TableView& table, int section) override;
    void didSelectRow(platform::TableView& table, const platform::IndexPath& indexPath) override;

protected:
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;

private:
    const RecordList<ChatRoom>& roomsOf(const platform::TableView& table) const;

    bool isPublic_ = true;
    bool isPrivate_ = false;
    bool isFriends_ = false;
    RecordList<ChatRoom> chatRooms_;
    quint64 latestLoad_ = 0;
    RecordList<ChatRoom> searchResults_;
    QTimer* refreshTimer_ = nullptr;
    QPushButton* barBtnNewRoom_ = nullptr;
    platform::TableView* tvRooms_ = nullptr;
    QPushButton* btnPublic_ = nullptr;
    QPushButton* btnPrivate_ = nullptr;
    QPushButton* btnFriends_ = nullptr;
    platform::SearchBar* searchBar_ = nullptr;
    platform::SearchDisplayController* searchDisplay_ = nullptr;
};
