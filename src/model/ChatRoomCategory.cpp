/*
 * Maps a room category to and from JSON by key, with each key named like its property.
 */
#include "model/ChatRoomCategory.h"

#include "model/JsonMapper.h"

const RecordFields& ChatRoomCategory::fields() {
    using JsonMapper::field;
    // Built once, on first use. JsonMapper reads and writes categories only through this table.
    static const RecordFields table = {
        field<&ChatRoomCategory::id>("id"),
        field<&ChatRoomCategory::title>("title"),
        field<&ChatRoomCategory::desc>("desc"),
        field<&ChatRoomCategory::parent_cat_id>("parent_cat_id"),
        field<&ChatRoomCategory::room_count>("room_count"),
    };
    return table;
}
