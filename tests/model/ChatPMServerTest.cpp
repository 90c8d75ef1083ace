/*
 * Checks how ChatPMServer derives a display name from its message of the day, keeps it, and
 * averages its rating tallies. server_name() reads a name field from a motd written with dashes
 * where JSON has quotes. It removes section-sign formatting codes, and depending on the shape of
 * the text it returns the motd itself or a null string. Once a non-null name is found it sticks,
 * while a null result lets a later motd be tried. A server_name that arrives in the record's JSON
 * takes the place of anything read from the motd.
 */
#include "model/ChatPMServer.h"

#include "model/ChatRatingValue.h"
#include "model/JsonMapper.h"

#include <gtest/gtest.h>

namespace {

TEST(ChatPMServer, ServerNameFromTheMessageOfTheDay) {
    struct Case {
        QString motd;
        QString name;
    };
    const Case cases[] = {
        {"{-name-:-My Server-}", "My Server"},
        {"{-name-:-\u00A7aGreen-}", "Green"},
        {"{-name-:-\u00C2\u00A7cRed-}", "Red"},
        {"{-name-:-\u00E2\u00A7cRed-}", "Red"},
        {"Plain \u00A7lbold\u00A7r text", "Plain bold text"},
        {"\u00A7a", ""},
        {"{not json}", QString()},
        {"{-title-:-No name-}", QString()},
        {"{-name-:7}", QString()},
        {"{-name-:-Two\nlines-}", "{-name-:-Two\nlines-}"},
        {"", QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.motd.toStdString());
        ChatPMServer server;
        server.motd.set(c.motd);
        const QString name = server.server_name();
        EXPECT_EQ(name, c.name);
        EXPECT_EQ(name.isNull(), c.name.isNull());
    }
}

TEST(ChatPMServer, KeepsTheNameOnceFoundAndRetriesWhileThereIsNone) {
    ChatPMServer server;
    server.motd.set("{broken}");
    EXPECT_TRUE(server.server_name().isNull());
    server.motd.set("First");
    EXPECT_EQ(server.server_name(), "First");
    // The name found from "First" stays, even though the motd now holds different text.
    server.motd.set("Second");
    EXPECT_EQ(server.server_name(), "First");

    // A server_name sent in the record wins over its motd.
    const auto named =
        JsonMapper::recordFromJson<ChatPMServer>({{"server_name", "Sent"}, {"motd", "Ignored"}});
    EXPECT_EQ(named->server_name(), "Sent");
}

TEST(ChatPMServer, MeanRatingLeavesOutTalliesNobodyRated) {
    // Tally 2 sends its numbers as text and still has the mean 3, and tally 3 has nobody who
    // rated. Averaging only the tallies that have a mean gives (3.5 + 3) / 2 = 3.25.
    const auto server = JsonMapper::recordFromJson<ChatPMServer>(QJsonDocument::fromJson(R"({"ratings": [
        {"rating_id": 1, "ratings_count": 2, "rating_total_value": 7},
        {"rating_id": 2, "ratings_count": "1", "rating_total_value": "3"},
        {"rating_id": 3, "ratings_count": 0, "rating_total_value": 0}]})")
                                                                     .object());
    EXPECT_FLOAT_EQ(server->getTotalRatings(), 3.25f) << "a tally of 7 over 2 has the mean 3.5";
    // With a count of 0, mean() gives nothing instead of dividing by zero.
    EXPECT_FALSE(server->ratings().at(2)->mean());
    // Without any tallies, or with only unrated ones, the average is 0.
    EXPECT_FLOAT_EQ(ChatPMServer().getTotalRatings(), 0.0f);
    EXPECT_FLOAT_EQ(ChatRatingValue::meanRating({server->ratings().at(2)}), 0.0f);
}

} // namespace
