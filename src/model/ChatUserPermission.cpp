/*
 * Maps a permission level to and from JSON and tells whether the level removes every right.
 */
#include "model/ChatUserPermission.h"

#include "model/JsonMapper.h"

const RecordFields& ChatUserPermission::fields() {
    using JsonMapper::field;
    static const RecordFields table = {
        field<&ChatUserPermission::id>("id"),
        field<&ChatUserPermission::title>("title"),
        field<&ChatUserPermission::desc>("desc"),
        field<&ChatUserPermission::chat_edit_perm>("chat_edit_perm"),
        field<&ChatUserPermission::voice_perm>("voice_perm"),
        field<&ChatUserPermission::text_perm>("text_perm"),
        field<&ChatUserPermission::time>("time"),
        field<&ChatUserPermission::enable>("enable"),
        field<&ChatUserPermission::type>("type"),
    };
    return table;
}

bool ChatUserPermission::isTotalBan() const {
    // A total ban needs all three rights at 0. Example: text 0, voice 0 and edit 1 is not a total
    // ban, and neither is a level that only forbids text.
    return text_perm().toInt() == 0 && voice_perm().toInt() == 0 && chat_edit_perm().toInt() == 0;
}
