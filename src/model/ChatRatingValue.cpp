/*
 * Maps one rating tally to and from JSON and averages tallies. A tally's mean is its total divided
 * by its count, and a list's mean averages only the tallies that have a count.
 */
#include "model/ChatRatingValue.h"

#include "model/JsonMapper.h"

const RecordFields& ChatRatingValue::fields() {
    using JsonMapper::field;
    static const RecordFields table = {
        field<&ChatRatingValue::rating_id>("rating_id"),
        field<&ChatRatingValue::ratings_count>("ratings_count"),
        field<&ChatRatingValue::rating_total_value>("rating_total_value"),
    };
    return table;
}

std::optional<float> ChatRatingValue::mean() const {
    const qint64 count = ratings_count().toInt();
    // A count of zero gives no mean instead of a division by zero.
    if (count == 0) {
        return std::nullopt;
    }
    return static_cast<float>(rating_total_value().toInt()) / static_cast<float>(count);
}

float ChatRatingValue::meanRating(const RecordList<ChatRatingValue>& tallies) {
    float sum = 0;
    int rated = 0;
    // Example: tallies 10/4, 0/0 and 6/2 give means 2.5 and 3, skip the empty one, and return
    // 2.75.
    for (const std::shared_ptr<ChatRatingValue>& tally : tallies) {
        if (const std::optional<float> tallyMean = tally->mean()) {
            sum += *tallyMean;
            ++rated;
        }
    }
    // With no rated tally, including an empty list, the result is 0.
    return rated == 0 ? 0 : sum / static_cast<float>(rated);
}
