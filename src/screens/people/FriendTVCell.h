#pragma once

#include "platform/ui/TableViewCell.h"

#include <memory>

class ChatUserFriend;
class QLabel;

namespace platform {
class RemoteImageView;
}

// A row of the friends who may be invited into a room: picture, name, source network, joined or online state
// and the state of the friend's invitation to the room.
class FriendTVCell : public platform::TableViewCell {
    Q_OBJECT

public:
    static const QString reuseIdentifier; // "FriendTVCell"

    FriendTVCell();

    // Fills the row. An invitation state without a text of its own leaves the invitation label as it was.
    void setValue(std::shared_ptr<ChatUserFriend> entry);
    std::shared_ptr<ChatUserFriend> friendEntry() const { return friend_; }

    platform::RemoteImageView* imgUser() const { return imgUser_; }
    QLabel* lblName() const { return lblName_; }
    QLabel* lblStatus() const { return lblStatus_; }
    QLabel* lblSource() const { return lblSource_; }
    QLabel* lblChatRoom() const { return lblChatRoom_; }

private:
    std::shared_ptr<ChatUserFriend> friend_;
    platform::RemoteImageView* imgUser_;
    QLabel* lblName_;
    QLabel* lblStatus_;
    QLabel* lblSource_;
    QLabel* lblChatRoom_;
};
