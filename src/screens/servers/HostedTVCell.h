#pragma once

#include "platform/ui/TableViewCell.h"

#include <memory>

class ChatRoom;
class QLabel;

namespace platform {
class ImageView;
}

// A row of PocketMine servers: the server's name, the room's description, how full it is, the server's
// version and the game mode.
class HostedTVCell : public platform::TableViewCell {
    Q_OBJECT

public:
    static const QString reuseIdentifier; // "HostedTVCell"

    HostedTVCell();

    void setValue(std::shared_ptr<ChatRoom> room);
    std::shared_ptr<ChatRoom> currentRoom() const { return currentRoom_; }

    QLabel* txtTitle() const { return txtTitle_; }
    QLabel* txtDescription() const { return txtDescription_; }
    QLabel* lblUsers() const { return lblUsers_; }
    QLabel* lblVersion() const { return lblVersion_; }
    platform::ImageView* icoGameMode() const { return icoGameMode_; }

private:
    std::shared_ptr<ChatRoom> currentRoom_;
    QLabel* txtTitle_;
    QLabel* txtDescription_;
    QLabel* lblUsers_;
    QLabel* lblVersion_;
    platform::ImageView* icoGameMode_;
};
