#pragma once

#include "platform/ui/TableViewCell.h"

#include <memory>

class ChatRoom;
class QLabel;
class StarRow;

namespace platform {
class ImageView;
}

// A row of a chat list: the topic, description and host with the host's rating in stars, how full the room
// is, voice and open state, and a mask over a room that is full.
class ChatTVCell : public platform::TableViewCell {
    Q_OBJECT

public:
    static const QString reuseIdentifier; // "ChatTVCell"

    ChatTVCell();

    // Fills the cell; the phone-type and network icons are left as they are.
    void setValue(std::shared_ptr<ChatRoom> room);
    std::shared_ptr<ChatRoom> currentRoom() const { return currentRoom_; }
    // Green stars up to the value for 0 to 5, five white stars for anything else.
    void setStarValue(int value);
    void setUserFull(bool full);

    QLabel* txtTitle() const { return txtTitle_; }
    QLabel* txtDescription() const { return txtDescription_; }
    QLabel* txtOwner() const { return txtOwner_; }
    QLabel* lblUsers() const { return lblUsers_; }
    platform::ImageView* icoVoice() const { return icoVoice_; }
    platform::ImageView* icoOnline() const { return icoOnline_; }
    platform::ImageView* icoPhoneType() const { return icoPhoneType_; }
    platform::ImageView* icoNetwork() const { return icoNetwork_; }
    // star(1) to star(5).
    platform::ImageView* star(int number) const;
    QWidget* maskChatFull() const { return maskChatFull_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    std::shared_ptr<ChatRoom> currentRoom_;
    QLabel* txtTitle_;
    QLabel* txtDescription_;
    QLabel* txtOwner_;
    QLabel* lblUsers_;
    platform::ImageView* icoVoice_;
    platform::ImageView* icoOnline_;
    platform::ImageView* icoPhoneType_;
    platform::ImageView* icoNetwork_;
    StarRow* stars_;
    QWidget* maskChatFull_;
};
