#pragma once

#include "model/ModelRecord.h"

class ChatRatingValue;
class ChatUserSocialInfo;

// A backend user.
class ChatUser : public ModelRecord {
public:
    static const RecordFields& fields();

    Property<ModelValue> id;
    // The account name: the normalised Game Center player identifier.
    Property<QString> name;
    // The display name; replaced by the Game Center alias where it is known.
    Property<QString> alias;
    Property<QString> email;
    Property<QString> image_url;
    Property<ModelValue> chat_room_id;
    // The switch host name of the user's device in the lobby.
    Property<QString> session_id;
    Property<QString> device_token;
    Property<ModelValue> pmserver_room_id;
    Property<ModelValue> balance;
    // 1 when the user is online.
    Property<ModelValue> online;
    // Presence in the current room: 0 in the room, any other value left.
    Property<ModelValue> status;
    Property<ModelValue> permission_chat_id;
    // The id of the user's ChatUserPermission.
    Property<ModelValue> permission;
    Property<RecordList<ChatRatingValue>> ratings;
    Property<RecordList<ChatUserSocialInfo>> socials;

    // "online" while the user is in the room, else "left".
    QString getStatusString() const;
    // "online" or "offline".
    QString getOnlineStatusString() const;
    // Users are the same user when their ids are.
    bool isEqualToUser(const ChatUser& other) const;
    // The user's account on the network with that string id, or none.
    std::shared_ptr<ChatUserSocialInfo> getSocialInfoForId(const QString& socialTypeStringId) const;
    // The mean of the user's rating tallies, 0 when there are none.
    float getTotalRatings() const;
};
