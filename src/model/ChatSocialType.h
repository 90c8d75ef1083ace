#pragma once

#include "model/ModelRecord.h"

// A social network the backend knows.
class ChatSocialType : public ModelRecord {
public:
    static const RecordFields& fields();

    // The social type id the friend and profile calls send.
    Property<ModelValue> id;
    // Such as "facebook" or "googleplus".
    Property<QString> string_id;
    Property<QString> name;
    // "0" marks a network the profile does not offer.
    Property<ModelValue> enabled;

    // What a picker shows: the name.
    QString description() const { return name(); }
};
