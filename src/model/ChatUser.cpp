/*
 * Maps a backend user, with nested ratings and social accounts, to and from JSON. It also answers
 * simple questions about the user: presence texts, identity, the account on a given network, and
 * the mean rating.
 */
#include "model/ChatUser.h"

#include "model/ChatRatingValue.h"
#include "model/ChatUserSocialInfo.h"
#include "model/JsonMapper.h"

const RecordFields& ChatUser::fields() {
    using JsonMapper::field;
    static const RecordFields table = {
        field<&ChatUser::id>("id"),
        field<&ChatUser::name>("name"),
        field<&ChatUser::alias>("alias"),
        field<&ChatUser::email>("email"),
        field<&ChatUser::image_url>("image_url"),
        field<&ChatUser::chat_room_id>("chat_room_id"),
        field<&ChatUser::session_id>("session_id"),
        field<&ChatUser::device_token>("device_token"),
        field<&ChatUser::pmserver_room_id>("pmserver_room_id"),
        field<&ChatUser::balance>("balance"),
        field<&ChatUser::online>("online"),
        field<&ChatUser::status>("status"),
        field<&ChatUser::permission_chat_id>("permission_chat_id"),
        field<&ChatUser::permission>("permission"),
        field<&ChatUser::ratings>("ratings"),
        field<&ChatUser::socials>("socials"),
    };
    return table;
}

QString ChatUser::getStatusString() const {
    // Only 0 counts as being in the room; every other value reads as left.
    return status().toInt() == 0 ? QStringLiteral("online") : QStringLiteral("left");
}

QString ChatUser::getOnlineStatusString() const {
    // Only 1 counts as online; every other value reads as offline.
    return online().toInt() == 1 ? QStringLiteral("online") : QStringLiteral("offline");
}

bool ChatUser::isEqualToUser(const ChatUser& other) const {
    // Compares ids by integer value, so names and all other fields play no part.
    return id().toInt() == other.id().toInt();
}

std::shared_ptr<ChatUserSocialInfo> ChatUser::getSocialInfoForId(const QString& socialTypeStringId) const {
    // Returns the first account whose network string id matches exactly. Later duplicates are
    // never reached, and no match gives null.
    for (const std::shared_ptr<ChatUserSocialInfo>& social : socials()) {
        if (social->social_type_string_id() == socialTypeStringId) {
            return social;
        }
    }
    return nullptr;
}

float ChatUser::getTotalRatings() const {
    // Tallies nobody has rated are left out, and the result is 0 when no tally has a count.
    return ChatRatingValue::meanRating(ratings());
}
