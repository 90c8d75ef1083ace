#pragma once

#include "platform/ui/TableViewCell.h"

#include <memory>

class ChatRoom;
class ChatUser;
class QLabel;

namespace platform {
class ImageView;
class RemoteImageView;
} // namespace platform

// The header of a friend's room: the host's picture, name and online state, and whether the room is a server
// or a chat. The five star views are there for a rating that setValue does not fill.
class FriendsSectionTVCell : public platform::TableViewCell {
    Q_OBJECT

public:
    static const QString reuseIdentifier; // "FriendsSectionTVCell"

    FriendsSectionTVCell();

    // Fills the header from the room's host; without a host it shows a placeholder user and leaves the
    // description as it was.
    void setValue(std::shared_ptr<ChatRoom> room);
    std::shared_ptr<ChatUser> hostUser() const { return hostUser_; }

    platform::RemoteImageView* imgUser() const { return imgUser_; }
    platform::ImageView* imgStatus() const { return imgStatus_; }
    QLabel* lblUserName() const { return lblUserName_; }
    QLabel* lblHostDescription() const { return lblHostDescription_; }
    // star(1) to star(5).
    platform::ImageView* star(int number) const;

private:
    std::shared_ptr<ChatUser> hostUser_;
    platform::RemoteImageView* imgUser_;
    platform::ImageView* imgStatus_;
    QLabel* lblUserName_;
    QLabel* lblHostDescription_;
    QList<platform::ImageView*> stars_;
};
