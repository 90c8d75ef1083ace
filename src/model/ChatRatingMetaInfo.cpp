/*
 * Maps a rating kind to and from JSON and turns a rating value into its label.
 */
#include "model/ChatRatingMetaInfo.h"

#include "model/JsonMapper.h"

const RecordFields& ChatRatingMetaInfo::fields() {
    using JsonMapper::field;
    static const RecordFields table = {
        field<&ChatRatingMetaInfo::id>("id"),
        field<&ChatRatingMetaInfo::title>("title"),
        field<&ChatRatingMetaInfo::desc>("desc"),
        field<&ChatRatingMetaInfo::max_value>("max_value"),
        field<&ChatRatingMetaInfo::custom_values>("custom_values"),
    };
    return table;
}

QString ChatRatingMetaInfo::getRatingStringFromValue(qint32 value) const {
    const QStringList labels = custom_values();
    // A label is used only when the value indexes custom_values and does not exceed max_value.
    // Example: with labels Bad, Ok, Good and max_value 1, the value 1 gives Ok, 2 gives "2" and -1
    // gives "-1".
    if (value >= 0 && value < labels.size() && value <= max_value().toInt()) {
        return labels.at(value);
    }
    return QString::number(value);
}
