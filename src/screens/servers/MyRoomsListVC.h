#pragma once

#include "model/ModelRecord.h"
#include "platform/ui/Screen.h"
#include "platform/ui/SwipeableTableViewCell.h"
#include "platform/ui/TableViewDataSource.h"

class ChatRoom;
class QLabel;
class QPushButton;

namespace platform {
class TableView;
}

// The user's saved rooms of one kind, servers or chats, as the server menu chose. A tap hosts the room and
// opens its lobby; a swipe offers "Edit" and "Delete"; "+" opens the form for a new room.
class MyRoomsListVC : public platform::Screen,
                      public platform::TableViewDataSource,
                      public platform::SwipeableTableViewCellDelegate {
    Q_OBJECT
    // Settable by a segue's preparation without this header.
    Q_PROPERTY(QString viewType READ viewType WRITE setViewType)

public:
    static const QString storyboardID;   // "MyRoomsListVC"
    static const QString hostUserServer; // "hostUserServer"
    static const QString hostChat;       // "hostChat"

    QString viewType() const { return viewType_; }
    // Set before the screen is shown.
    void setViewType(const QString& viewType) { viewType_ = viewType; }

    void refreshView();
    void newRoom();
    QList<platform::SwipeableTableViewCell::UtilityButton> rightButtons() const;

    const RecordList<ChatRoom>& chatRooms() const { return chatRooms_; }
    std::shared_ptr<ChatRoom> currentRoom() const { return currentRoom_; }
    QPushButton* barBtnNewRoom() const { return barBtnNewRoom_; }
    QWidget* viewTopBar() const { return viewTopBar_; }
    QLabel* txtDescription() const { return txtDescription_; }
    platform::TableView* tvRooms() const { return tvRooms_; }

    int numberOfRows(platform::TableView& table, int section) override;
    platform::TableViewCell* cellForRow(platform::TableView& table,
                                        const platform::IndexPath& indexPath) override;
    int heightForHeader(platform::TableView& table, int section) override;
    void didSelectRow(platform::TableView& table, const platform::IndexPath& indexPath) override;

    void didTriggerRightUtilityButtonWithIndex(platform::SwipeableTableViewCell& cell, int index) override;
    bool shouldHideUtilityButtonsOnSwipe(platform::SwipeableTableViewCell& cell) override;

protected:
    void viewDidLoad() override;
    void viewDidAppear(bool animated) override;
    void prepareForSegue(const platform::Segue& segue, QObject* sender) override;

private:
    bool isServerList() const { return viewType_ == hostUserServer; }
    void deleteRoom(const ChatRoom& room);
    void hostServer(const ChatRoom& room);

    QString viewType_;
    RecordList<ChatRoom> chatRooms_;
    std::shared_ptr<ChatRoom> currentRoom_;
    QPushButton* barBtnNewRoom_ = nullptr;
    QWidget* viewTopBar_ = nullptr;
    QLabel* txtDescription_ = nullptr;
    platform::TableView* tvRooms_ = nullptr;
};
