#pragma once

#include <memory>

class ChatRoom;

// A screen that invites friends into a room it is handed before it is shown (the destination of the room
// users' "showFriends").
class RoomInviteTarget {
public:
    virtual ~RoomInviteTarget() = default;
    virtual void setValue(std::shared_ptr<ChatRoom> room) = 0;
};
