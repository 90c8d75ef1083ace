#pragma once

#include "model/ModelRecord.h"

// A room category.
class ChatRoomCategory : public ModelRecord {
public:
    static const RecordFields& fields();

    Property<ModelValue> id;
    Property<QString> title;
    Property<QString> desc;
    Property<ModelValue> parent_cat_id;
    Property<ModelValue> room_count;

    // What a picker shows: the title.
    QString description() const { return title(); }
};
