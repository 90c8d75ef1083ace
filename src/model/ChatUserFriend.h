#pragma once

#include "model/ModelRecord.h"

class ChatSocialType;
class ChatUser;

// An entry of the friends list.
class ChatUserFriend : public ModelRecord {
public:
    static const RecordFields& fields();

    Property<std::shared_ptr<ChatUser>> info;
    // "not-joined" for a friend who has no account here yet.
    Property<QString> mode;
    // The name on the source network.
    Property<QString> name;
    Property<QString> image_url;
    // The friend's invitation to the room being filled: -1, 0 invited, 1 accepted, 2 declined.
    Property<ModelValue> invite_status;
    // The ChatSocialType id the friend came from.
    Property<ModelValue> social_source;
    Property<ModelValue> status;

    // The name of the network with that id among the offered networks (the cache's social_types), or an
    // empty text.
    static QString getSocialString(const ModelValue& socialTypeId,
                                   const RecordList<ChatSocialType>& socialTypes);
    QString getSocialString(const RecordList<ChatSocialType>& socialTypes) const;
};
