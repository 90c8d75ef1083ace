/*
 * Maps a user's account on a social network to and from JSON. ChatUser::getSocialInfoForId finds
 * these accounts by social_type_string_id.
 */
#include "model/ChatUserSocialInfo.h"

#include "model/JsonMapper.h"

const RecordFields& ChatUserSocialInfo::fields() {
    using JsonMapper::field;
    static const RecordFields table = {
        field<&ChatUserSocialInfo::social_type_string_id>("social_type_string_id"),
        field<&ChatUserSocialInfo::social_type_id>("social_type_id"),
        field<&ChatUserSocialInfo::id>("id"),
        field<&ChatUserSocialInfo::name>("name"),
        field<&ChatUserSocialInfo::image_url>("image_url"),
    };
    return table;
}
