/*
 * Maps a room invitation to and from JSON. Its sender, receiver and room are nested objects, read
 * into ChatUser and ChatRoom records.
 */
#include "model/ChatUserInvitations.h"

#include "model/ChatRoom.h"
#include "model/ChatUser.h"
#include "model/JsonMapper.h"

const RecordFields& ChatUserInvitations::fields() {
    using JsonMapper::field;
    // The entries are laid out two to a line, but the table order is id, user_from, user_to,
    // chat_room, status.
    static const RecordFields table = {
        field<&ChatUserInvitations::id>("id"),           field<&ChatUserInvitations::user_from>("user_from"),
        field<&ChatUserInvitations::user_to>("user_to"), field<&ChatUserInvitations::chat_room>("chat_room"),
        field<&ChatUserInvitations::status>("status"),
    };
    return table;
}
