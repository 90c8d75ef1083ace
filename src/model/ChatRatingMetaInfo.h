#pragma once

#include "model/ModelRecord.h"

#include <QStringList>

// A kind of rating: its highest value and, optionally, a label for each value.
class ChatRatingMetaInfo : public ModelRecord {
public:
    static const RecordFields& fields();

    Property<ModelValue> id;
    Property<QString> title;
    Property<QString> desc;
    Property<ModelValue> max_value;
    // The label of each value, indexed by the value.
    Property<QStringList> custom_values;

    // The value's label, or the value in decimal when it has none.
    QString getRatingStringFromValue(qint32 value) const;
};
