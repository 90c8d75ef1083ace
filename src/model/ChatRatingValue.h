#pragma once

#include "model/ModelRecord.h"

#include <optional>

// One rating kind's tally for a user or a server.
class ChatRatingValue : public ModelRecord {
public:
    static const RecordFields& fields();

    Property<ModelValue> rating_id;
    Property<ModelValue> ratings_count;
    Property<ModelValue> rating_total_value;

    // The tally's mean value; none while nobody has rated.
    std::optional<float> mean() const;

    // The mean of the tallies' means, 0 without tallies. A tally nobody has rated yet has no mean and is
    // left out, rather than pulling the result down or dividing by zero.
    static float meanRating(const RecordList<ChatRatingValue>& tallies);
};
