#pragma once

#include "platform/ui/TableViewCell.h"

#include <memory>

class ChatRoom;
class QLabel;

namespace platform {
class ImageView;
}

// A chat among the friends' rooms: its topic, how a friend relates to it ("hosted by" or "joined by" the
// friend), how full it is and whether it has voice.
class FriendsChatTVCell : public platform::TableViewCell {
    Q_OBJECT

public:
    // The friends' rooms list their chats under the chat rows' identifier.
    static const QString reuseIdentifier; // "ChatTVCell"

    FriendsChatTVCell();

    // A relation other than "hosted" and "joined" leaves the host label as it was.
    void setValue(std::shared_ptr<ChatRoom> room);
    std::shared_ptr<ChatRoom> currentRoom() const { return currentRoom_; }

    platform::ImageView* imgVoice() const { return imgVoice_; }
    QLabel* lblTopic() const { return lblTopic_; }
    QLabel* lblHost() const { return lblHost_; }
    QLabel* lblFriends() const { return lblFriends_; }
    QLabel* lblUsers() const { return lblUsers_; }

private:
    std::shared_ptr<ChatRoom> currentRoom_;
    platform::ImageView* imgVoice_;
    QLabel* lblTopic_;
    QLabel* lblHost_;
    QLabel* lblFriends_;
    QLabel* lblUsers_;
};
