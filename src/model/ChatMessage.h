#pragma once

#include "model/ModelRecord.h"

#include <QByteArray>

// A lobby message; it travels between peers as the JSON the field table writes.
class ChatMessage : public ModelRecord {
public:
    static const RecordFields& fields();

    // The lobby message type 1 to 6, empty for typed text.
    Property<ModelValue> messageType;
    // The sender's display name.
    Property<QString> fromName;
    // The sender's session identifier.
    Property<QString> fromId;
    // The sender's backend user id.
    Property<ModelValue> userId;
    // "All" or the receiver's session identifier.
    Property<QString> to;
    Property<QString> message;
    Property<QByteArray> data;
    // True for a received message, false for one made here.
    Property<bool> isComingMsg;
};
