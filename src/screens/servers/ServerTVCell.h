#pragma once

#include "platform/ui/TableViewCell.h"

#include <memory>

class ChatRoom;
class QLabel;
class StarRow;

namespace platform {
class ImageView;
}

// A row of user-hosted servers: the topic, description and host with the host's rating in stars, how full the
// server is, and icons for voice, privacy, a bot, the game mode, the host's network and device and whether
// the server is open.
class ServerTVCell : public platform::TableViewCell {
    Q_OBJECT

public:
    static const QString reuseIdentifier; // "ServerTVCell"

    ServerTVCell();

    void setValue(std::shared_ptr<ChatRoom> room);
    std::shared_ptr<ChatRoom> currentRoom() const { return currentRoom_; }
    // Green stars up to the value for 0 to 5, five white stars for anything else.
    void setStarValue(int value);

    QLabel* txtTitle() const { return txtTitle_; }
    QLabel* txtDescription() const { return txtDescription_; }
    QLabel* txtOwner() const { return txtOwner_; }
    QLabel* lblUsers() const { return lblUsers_; }
    platform::ImageView* icoVol() const { return icoVol_; }
    platform::ImageView* icoPrivate() const { return icoPrivate_; }
    platform::ImageView* icoRobot() const { return icoRobot_; }
    platform::ImageView* icoGameMode() const { return icoGameMode_; }
    platform::ImageView* icoNetwork() const { return icoNetwork_; }
    platform::ImageView* icoPhoneType() const { return icoPhoneType_; }
    platform::ImageView* icoOnline() const { return icoOnline_; }
    // star(1) to star(5).
    platform::ImageView* star(int number) const;

private:
    std::shared_ptr<ChatRoom> currentRoom_;
    QLabel* txtTitle_;
    QLabel* txtDescription_;
    QLabel* txtOwner_;
    QLabel* lblUsers_;
    platform::ImageView* icoVol_;
    platform::ImageView* icoPrivate_;
    platform::ImageView* icoRobot_;
    platform::ImageView* icoGameMode_;
    platform::ImageView* icoNetwork_;
    platform::ImageView* icoPhoneType_;
    platform::ImageView* icoOnline_;
    StarRow* stars_;
};
