#pragma once

#include "model/ModelRecord.h"
#include "platform/ui/Screen.h"
#include "platform/ui/TableViewDataSource.h"

#include <QJsonValue>

class ChatRoom;
class ChatUserFriend;

namespace platform {
class TableView;
}

// The signed-in user's friends who may be invited into a room and are not in it yet, each with the state of
// its invitation. A tap, once confirmed, invites that friend; the list then shows the new state.
class InviteFriendsVC : public platform::Screen, public platform::TableViewDataSource {
    Q_OBJECT

public:
    static const QString storyboardID; // "InviteFriendsVC"
    // The confirmation's tag.
    static constexpr int kInviteAlertTag = 1;

    // The room to invite into; set before the screen is shown.
    void setValue(std::shared_ptr<ChatRoom> room);
    // Loads the friends who may be invited into the room.
    void getInviteUsers();
    // Keeps the friends of the reply's data who are not in the room, and shows them.
    void processFriendsList(const QJsonValue& data);
    void refreshView();

    std::shared_ptr<ChatRoom> currentChatRoom() const { return currentChatRoom_; }
    const RecordList<ChatUserFriend>& currentFriends() const { return currentFriends_; }
    std::shared_ptr<ChatUserFriend> currentFriend() const { return currentFriend_; }
    platform::TableView* tvFriends() const { return tvFriends_; }

    int numberOfRows(platform::TableView& table, int section) override;
    platform::TableViewCell* cellForRow(platform::TableView& table,
                                        const platform::IndexPath& indexPath) override;
    int heightForHeader(platform::TableView& table, int section) override;
    void didSelectRow(platform::TableView& table, const platform::IndexPath& indexPath) override;

protected:
    void viewDidLoad() override;
    void viewWillAppear(bool animated) override;

private:
    // "Yes" on the confirmation: invites currentFriend.
    void inviteCurrentFriend();

    std::shared_ptr<ChatRoom> currentChatRoom_;
    RecordList<ChatUserFriend> currentFriends_;
    std::shared_ptr<ChatUserFriend> currentFriend_;
    platform::TableView* tvFriends_ = nullptr;
};
