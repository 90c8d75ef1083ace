#pragma once

#include "model/ModelRecord.h"

#include <QDateTime>

// What a room record carries beside the backend's fields: whether the host has saved new settings for it.
class ChatModelBase : public ModelRecord {
public:
    ChatModelBase();

    static const RecordFields& fields();

    // Set once the host has saved new settings; the lobby then announces the change.
    Property<bool> isDirty;
    // The record as the backend returned it after the host's edit.
    Property<std::shared_ptr<ChatModelBase>> cleanObject;
    // When this record was made.
    Property<QDateTime> timeStamp;
};
