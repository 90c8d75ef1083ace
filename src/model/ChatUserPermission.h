#pragma once

#include "model/ModelRecord.h"

#include <QDateTime>

// A permission level: text and voice are allowed at 2; a level without any right is a total ban.
class ChatUserPermission : public ModelRecord {
public:
    static const RecordFields& fields();

    Property<ModelValue> id;
    Property<QString> title;
    Property<QString> desc;
    // Right to edit the room; 0 none.
    Property<ModelValue> chat_edit_perm;
    // Right to speak; 2 allows speaking.
    Property<ModelValue> voice_perm;
    // Right to write; 2 allows sending text.
    Property<ModelValue> text_perm;
    Property<QDateTime> time;
    Property<ModelValue> enable;
    // 0 the level of a banned user, 1 the ordinary level a ban is lifted to.
    Property<ModelValue> type;

    bool isTotalBan() const;
    // What a picker shows: the title.
    QString description() const { return title(); }
};
