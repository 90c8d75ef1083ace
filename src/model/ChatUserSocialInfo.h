#pragma once

#include "model/ModelRecord.h"

// A user's account on a social network.
class ChatUserSocialInfo : public ModelRecord {
public:
    static const RecordFields& fields();

    // The network's ChatSocialType string_id, such as "facebook".
    Property<QString> social_type_string_id;
    // The network's ChatSocialType id.
    Property<ModelValue> social_type_id;
    // The account identifier on that network.
    Property<QString> id;
    Property<QString> name;
    Property<QString> image_url;
};
