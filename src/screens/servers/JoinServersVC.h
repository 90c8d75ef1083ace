#pragma once

#include "backend/ChatAPIHandler.h"
#include "model/ModelRecord.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TableViewDataSource.h"

#include <optional>

class ChatRoom;
class QPushButton;

namespace platform {
class RefreshControl;
class SearchBar;
class TableView;
} // namespace platform

// "Join Server" and "Join Pocketmine": the servers to join, either user-hosted servers (with game-type and
// privacy tabs) or the backend's PocketMine servers (game-type tabs only, filtered here). A search by topic
// narrows the list on the device and a pull reloads it. A tap joins the server through its hub (a PocketMine
// server only over Wi-Fi) and moves on to the lobby, or for a PocketMine server to the in-room screen.
class JoinServersVC : public platform::Screen, public platform::TableViewDataSource {
    Q_OBJECT

public:
    static const QString storyboardID; // "JoinServersVC"
    // Values of serverType.
    static const QString userServer;   // "userServer"
    static const QString hostedServer; // "hostedServer"

    // Chooses the variant; set before the view loads.
    void setServerType(const QString& serverType) { serverType_ = serverType; }
    QString serverType() const { return serverType_; }

    // Loads the list of the variant and the selected tabs.
    void refreshView();
    // Pull to refresh: ends the pull, then reloads.
    void refreshTable();
    // The action of the six tab buttons: selects the sender's tab in its row and repaints them; any other
    // sender only reloads.
    void onButtonClicked(QObject* sender);
    void searchButtonClicked();

    bool isAll() const { return isAll_; }
    bool isSurvival() const { return isSurvival_; }
    bool isCreative() const { return isCreative_; }
    bool isPublic() const { return isPublic_; }
    bool isPrivate() const { return isPrivate_; }
    bool isFriends() const { return isFriends_; }
    const RecordList<ChatRoom>& chatRooms() const { return chatRooms_; }
    // While set, the table shows these instead of chatRooms.
    const std::optional<RecordList<ChatRoom>>& searchResults() const { return searchResults_; }

    platform::TableView* tvRooms() const { return tvRooms_; }
    QPushButton* btnAll() const { return btnAll_; }
    QPushButton* btnSurvival() const { return btnSurvival_; }
    QPushButton* btnCreative() const { return btnCreative_; }
    QPushButton* btnPublic() const { return btnPublic_; }
    QPushButton* btnPrivate() const { return btnPrivate_; }
    QPushButton* btnFriends() const { return btnFriends_; }
    QWidget* viewHeader() const { return viewHeader_; }
    platform::SearchBar* searchBar() const { return searchBar_; }
    platform::RefreshControl* refreshControl() const { return refreshControl_; }
    QPushButton* barBtnNewRoom() const { return barBtnNewRoom_; }

    int numberOfRows(platform::TableView& table, int section) override;
    platform::TableViewCell* cellForRow(platform::TableView& table,
                                        const platform::IndexPath& indexPath) override;
    int heightForHeader(platform::TableView& table, int section) override;
    void didSelectRow(platform::TableView& table, const platform::IndexPath& indexPath) override;

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;
    void prepareForSegue(const platform::Segue& segue, QObject* sender) override;

private:
    void buildHeader();
    void buildRefreshControl();
    void initButtons();
    void updateButtons();
    void loadPMServers(quint64 load);
    // The loaded list replaces the one shown; a search under way now searches it.
    void showRooms(RecordList<ChatRoom> rooms);
    void searchTextChanged(const QString& text);
    void searchBarCancelButtonClicked();
    const RecordList<ChatRoom>& shownRooms() const;
    // A hub request of the REST client for the signed-in user, started with the completions it must call.
    using HubRequest = std::function<void(const QVariant& userId, ChatAPIHandler::SuccessCB onSuccess,
                                          ChatAPIHandler::ErrorCB onError)>;
    // Joins through the request; once the room is the session's, the mode becomes joining and the segue runs.
    void joinHub(const QString& segue, const HubRequest& request);
    void joinUserServer(const ChatRoom& room);
    void joinPMServer(const ChatRoom& room);

    QString serverType_;
    RecordList<ChatRoom> chatRooms_;
    quint64 latestLoad_ = 0;
    std::optional<RecordList<ChatRoom>> searchResults_;
    bool isAll_ = true;
    bool isSurvival_ = false;
    bool isCreative_ = false;
    bool isPublic_ = true;
    bool isPrivate_ = false;
    bool isFriends_ = false;
    platform::TableView* tvRooms_ = nullptr;
    QPushButton* btnAll_ = nullptr;
    QPushButton* btnSurvival_ = nullptr;
    QPushButton* btnCreative_ = nullptr;
    QPushButton* btnPublic_ = nullptr;
    QPushButton* btnPrivate_ = nullptr;
    QPushButton* btnFriends_ = nullptr;
    QWidget* viewHeader_ = nullptr;
    platform::SearchBar* searchBar_ = nullptr;
    platform::RefreshControl* refreshControl_ = nullptr;
    QPushButton* barBtnNewRoom_ = nullptr;
};
