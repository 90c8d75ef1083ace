#pragma once

#include "model/ChatModelBase.h"

#include <QDateTime>

class ChatPMServer;
class ChatUser;
class ChatUserInvitations;

// A room: category 1 a user-hosted game server, 2 a PocketMine server room, 3 a chat (a lobby only).
class ChatRoom : public ChatModelBase {
public:
    static const RecordFields& fields();

    Property<ModelValue> id;
    Property<ModelValue> category_id;
    Property<std::shared_ptr<ChatUser>> host;
    Property<QString> topic;
    Property<QString> desc;
    Property<QDateTime> open_time;
    Property<QDateTime> closed_time;
    // JSON "slots" ("slots" is a Qt keyword).
    Property<ModelValue> slots_;
    Property<ModelValue> slots_filled;
    // True when a bot serves the room's world.
    Property<ModelValue> bot;
    Property<ModelValue> voice_enabled;
    // JSON "public" ("public" is a C++ keyword).
    Property<ModelValue> public_;
    // 1 the room is open, any other value closed.
    Property<ModelValue> status;
    // 1 survival, 0 creative.
    Property<ModelValue> survival;
    // The host is on Wi-Fi, else on a mobile network.
    Property<ModelValue> wifi;
    // The host's device: 0 an iPhone, 1 any other device.
    Property<ModelValue> phone_type;
    Property<RecordList<ChatUser>> usersInRoom;
    Property<RecordList<ChatUser>> allUsersInRoom;
    Property<RecordList<ChatUserInvitations>> userInvitions;
    Property<QString> user_status;
    // In friends' room lists: "hosted" or "joined".
    Property<QString> fc_status;
    // In friends' room lists: the friend's name.
    Property<QString> fc_user;
    Property<std::shared_ptr<ChatPMServer>> pm_server;

    // The room's hub identifier: the host's name, "_", and the MD5 of a key every peer derives alike.
    QString hub_id() const;
};
