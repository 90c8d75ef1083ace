#pragma once

#include "model/ModelRecord.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TableViewDataSource.h"

class ChatRoom;
class ChatUser;
class QPushButton;

namespace platform {
class TableView;
}

// The users of a room with their first rating and presence, and an "Invite Friends" button. A tap on a user
// opens the user's details; the list is the one it was given and is not reloaded.
class UsersListVC : public platform::Screen, public platform::TableViewDataSource {
    Q_OBJECT

public:
    static const QString storyboardID; // "UsersListVC"

    // The users to list and their room; set before the screen is shown.
    void setValue(RecordList<ChatUser> users, std::shared_ptr<ChatRoom> room);
    void onInviteButtonTapped();

    const RecordList<ChatUser>& currentUsers() const { return currentUsers_; }
    std::shared_ptr<ChatRoom> currentChatRoom() const { return currentChatRoom_; }
    std::shared_ptr<ChatUser> selectedUser() const { return selectedUser_; }
    QPushButton* inviteBarBtn() const { return inviteBarBtn_; }
    platform::TableView* tvUsers() const { return tvUsers_; }

    int numberOfRows(platform::TableView& table, int section) override;
    platform::TableViewCell* cellForRow(platform::TableView& table,
                                        const platform::IndexPath& indexPath) override;
    int heightForHeader(platform::TableView& table, int section) override;
    void didSelectRow(platform::TableView& table, const platform::IndexPath& indexPath) override;

protected:
    void viewDidLoad() override;
    void prepareForSegue(const platform::Segue& segue, QObject* sender) override;

private:
    RecordList<ChatUser> currentUsers_;
    std::shared_ptr<ChatRoom> currentChatRoom_;
    std::shared_ptr<ChatUser> selectedUser_;
    QPushButton* inviteBarBtn_ = nullptr;
    platform::TableView* tvUsers_ = nullptr;
};
