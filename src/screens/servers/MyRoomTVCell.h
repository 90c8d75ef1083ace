#pragma once

#include "platform/ui/SwipeableTableViewCell.h"

#include <memory>

class ChatRoom;
class QLabel;

namespace platform {
class ImageView;
}

// A row of the user's saved rooms: the topic, the description, and icons for the game mode, privacy and
// voice. A swipe to the left shows its utility buttons.
class MyRoomTVCell : public platform::SwipeableTableViewCell {
    Q_OBJECT

public:
    static const QString reuseIdentifier; // "MyRoomTVCell"

    MyRoomTVCell();

    void setValue(std::shared_ptr<ChatRoom> room);
    std::shared_ptr<ChatRoom> currentRoom() const { return currentRoom_; }

    // Named as the storyboard has them: the "voice" view shows the game mode and the "mode" view shows voice.
    platform::ImageView* imgVoiceEnabled() const { return imgVoiceEnabled_; }
    platform::ImageView* imgPrivateEnabled() const { return imgPrivateEnabled_; }
    platform::ImageView* imgModeEnabled() const { return imgModeEnabled_; }
    QLabel* lblTopic() const { return lblTopic_; }
    QLabel* lblHostInfo() const { return lblHostInfo_; }

private:
    std::shared_ptr<ChatRoom> currentRoom_;
    platform::ImageView* imgVoiceEnabled_;
    platform::ImageView* imgPrivateEnabled_;
    platform::ImageView* imgModeEnabled_;
    QLabel* lblTopic_;
    QLabel* lblHostInfo_;
};
