#pragma once

#include "platform/ui/TableViewCell.h"

#include <memory>

class ChatRoom;
class QLabel;

namespace platform {
class ImageView;
}

// A row of a category's room list: the topic, who hosts it, how full it is and whether it has voice.
class RoomTVCell : public platform::TableViewCell {
    Q_OBJECT

public:
    static const QString reuseIdentifier; // "RoomTVCell"

    RoomTVCell();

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
