#pragma once

#include "model/ModelRecord.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TableViewDataSource.h"

class ChatRoom;
class QTimer;

namespace platform {
class RefreshControl;
class TableView;
} // namespace platform

// The "Friends Chats" screen: the rooms the signed-in user's friends host or have joined, each in a section
// headed by its host. The list is reloaded on every appearance, every 5 seconds while the screen is shown and
// by pull to refresh; a tap on a room joins it and opens the lobby.
class FriendsChatVC : public platform::Screen, public platform::TableViewDataSource {
    Q_OBJECT

public:
    static const QString storyboardID; // "FriendsChatVC"
    static constexpr int kRefreshIntervalMs = 5000;

    // Loads the friends' rooms behind the loading view; a failure keeps the list as it was.
    void refreshView();

    // The rooms the rows show: a loaded list takes their place when the rows are redrawn.
    const RecordList<ChatRoom>& chatRooms() const { return chatRooms_; }
    QTimer* refreshTimer() const { return refreshTimer_; }
    platform::RefreshControl* refreshControl() const { return refreshControl_; }
    platform::TableView* tvRooms() const { return tvRooms_; }

    int numberOfSections(platform::TableView& table) override;
    int numberOfRows(platform::TableView& table, int section) override;
    platform::TableViewCell* cellForRow(platform::TableView& table,
                                        const platform::IndexPath& indexPath) override;
    int heightForHeader(platform::TableView& table, int section) override;
    QWidget* viewForHeader(platform::TableView& table, int section) override;
    void didSelectRow(platform::TableView& table, const platform::IndexPath& indexPath) override;

protected:
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void viewDidDisappear(bool animated) override;

private:
    void endLoading();

    RecordList<ChatRoom> chatRooms_;
    QTimer* refreshTimer_ = nullptr;
    platform::RefreshControl* refreshControl_ = nullptr;
    platform::TableView* tvRooms_ = nullptr;
};
