#pragma once

#include "model/ModelRecord.h"

class ChatRoom;
class ChatUser;

// An invitation to a room.
class ChatUserInvitations : public ModelRecord {
public:
    static const RecordFields& fields();

    Property<ModelValue> id;
    Property<std::shared_ptr<ChatUser>> user_from;
    Property<std::shared_ptr<ChatUser>> user_to;
    Property<std::shared_ptr<ChatRoom>> chat_room;
    // 1 accepted, 2 rejected, any other value new.
    Property<ModelValue> status;
};
