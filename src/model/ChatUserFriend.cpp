/*
 * Maps a friends-list entry to and from JSON and turns the entry's source network id into that
 * network's display name.
 */
#include "model/ChatUserFriend.h"

#include "model/ChatSocialType.h"
#include "model/ChatUser.h"
#include "model/JsonMapper.h"

const RecordFields& ChatUserFriend::fields() {
    using JsonMapper::field;
    static const RecordFields table = {
        field<&ChatUserFriend::info>("info"),
        field<&ChatUserFriend::mode>("mode"),
        field<&ChatUserFriend::name>("name"),
        field<&ChatUserFriend::image_url>("image_url"),
        field<&ChatUserFriend::invite_status>("invite_status"),
        field<&ChatUserFriend::social_source>("social_source"),
        field<&ChatUserFriend::status>("status"),
    };
    return table;
}

QString ChatUserFriend::getSocialString(const ModelValue& socialTypeId,
                                        const RecordList<ChatSocialType>& socialTypes) {
    // Matches by integer id and returns the first network found. With no match, or an empty list,
    // the result is an empty but non-null text.
    for (const std::shared_ptr<ChatSocialType>& socialType : socialTypes) {
        if (socialType->id().toInt() == socialTypeId.toInt()) {
            return socialType->name();
        }
    }
    return QStringLiteral("");
}

QString ChatUserFriend::getSocialString(const RecordList<ChatSocialType>& socialTypes) const {
    // Looks up the entry's own social_source among the given networks.
    return getSocialString(social_source(), socialTypes);
}
