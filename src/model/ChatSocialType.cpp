/*
 * Maps a social network entry from the backend to and from JSON, with each key named like its
 * property.
 */
#include "model/ChatSocialType.h"

#include "model/JsonMapper.h"

const RecordFields& ChatSocialType::fields() {
    using JsonMapper::field;
    static const RecordFields table = {
        field<&ChatSocialType::id>("id"),
        field<&ChatSocialType::string_id>("string_id"),
        field<&ChatSocialType::name>("name"),
        field<&ChatSocialType::enabled>("enabled"),
    };
    return table;
}
