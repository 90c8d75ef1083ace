/*
 * Declares the JSON keys of a lobby message. JsonMapper uses this table both to fill a ChatMessage
 * from received JSON and to write one for sending.
 */
#include "model/ChatMessage.h"

#include "model/JsonMapper.h"

const RecordFields& ChatMessage::fields() {
    using JsonMapper::field;
    // Built once, on the first call, and shared by every later read and write. Each JSON key
    // matches its property's name.
    static const RecordFields table = {
        field<&ChatMessage::messageType>("messageType"),
        field<&ChatMessage::fromName>("fromName"),
        field<&ChatMessage::fromId>("fromId"),
        field<&ChatMessage::userId>("userId"),
        field<&ChatMessage::to>("to"),
        field<&ChatMessage::message>("message"),
        field<&ChatMessage::data>("data"),
        field<&ChatMessage::isComingMsg>("isComingMsg"),
    };
    return table;
}
