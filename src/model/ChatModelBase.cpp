/*
 * Stamps each room record with its creation time and maps the three shared fields that derived
 * tables, such as ChatRoom's, put first.
 */
#include "model/ChatModelBase.h"

#include "model/JsonMapper.h"

ChatModelBase::ChatModelBase() {
    // The time is taken in UTC, the zone that formatDate writes dates in.
    timeStamp.set(QDateTime::currentDateTimeUtc());
}

const RecordFields& ChatModelBase::fields() {
    using JsonMapper::field;
    static const RecordFields table = {
        field<&ChatModelBase::isDirty>("isDirty"),
        field<&ChatModelBase::cleanObject>("cleanObject"),
        field<&ChatModelBase::timeStamp>("timeStamp"),
    };
    return table;
}
