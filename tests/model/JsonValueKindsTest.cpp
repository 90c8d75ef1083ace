/*
 * Checks that ModelValue keeps each JSON number, boolean, string or array the backend sent as that
 * kind, while it still answers toInt and toString. It also checks that JsonMapper::parseDate takes
 * a date only when every character fits the pattern. The inputs are parsed from text, and the
 * expectations show that integers beyond a double's 53 bits reach the model exactly.
 */
#include "model/ChatRoom.h"
#include "model/ChatUser.h"
#include "model/JsonMapper.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

namespace {

TEST(JsonValueKinds, NumberFieldsKeepWhatTheBackendSent) {
    const auto user = JsonMapper::recordFromJson<ChatUser>(
        QJsonDocument::fromJson(R"({"id": 9007199254740993, "balance": 2.5, "online": true,
                                    "status": "3", "permission": [1], "chat_room_id": -0.0})")
            .object());
    // Beyond the 53 bits of a double an id still reads exactly.
    EXPECT_EQ(user->id().toInt(), Q_INT64_C(9007199254740993));
    EXPECT_EQ(user->id().toString(), "9007199254740993");
    // 2.5 truncates to 2 as an integer but keeps "2.5" as text.
    EXPECT_EQ(user->balance().toInt(), 2);
    EXPECT_EQ(user->balance().toString(), "2.5");
    EXPECT_EQ(user->online().toInt(), 1);
    // The boolean true reads as 1, yet json() still returns a boolean, and the numeric string "3"
    // keeps its string kind.
    EXPECT_EQ(user->online().json(), QJsonValue(true));
    EXPECT_EQ(user->status().toInt(), 3);
    EXPECT_EQ(user->status().json(), QJsonValue("3"));
    // A list where a number belongs is kept, but reads as no number.
    EXPECT_FALSE(user->permission().isEmpty());
    EXPECT_EQ(user->permission().toInt(), 0);
    EXPECT_TRUE(user->permission().json().isArray());
    // Negative zero prints as "0".
    EXPECT_EQ(user->chat_room_id().toString(), "0");
    // A missing key is empty and its json() is null.
    EXPECT_TRUE(user->pmserver_room_id().isEmpty());
    EXPECT_TRUE(user->pmserver_room_id().json().isNull());
}

TEST(JsonValueKinds, WholeNumbersReadExactlyToTheEndsOfTheRange) {
    const auto user = JsonMapper::recordFromJson<ChatUser>(
        QJsonDocument::fromJson(R"({"id": -9223372036854775808, "balance": -9.223372036854775808e18,
                                    "online": 9223372036854775807, "status": -1e-300})")
            .object());
    // Both ends of qint64 print exactly, including -9.223372036854775808e18 sent as a double,
    // which equals the minimum.
    EXPECT_EQ(user->id().toString(), "-9223372036854775808");
    EXPECT_EQ(user->balance().toString(), "-9223372036854775808");
    EXPECT_EQ(user->online().toString(), "9223372036854775807");
    // A tiny negative double keeps its exponent form and truncates to 0.
    EXPECT_EQ(user->status().toString(), "-1e-300");
    EXPECT_EQ(user->status().toInt(), 0);
}

TEST(JsonValueKinds, DatesReadByPositionRejectEverythingOffThePattern) {
    // Each case breaks the pattern once: a trailing space, a short offset, an offset of 24 hours
    // or 60 minutes, a non-digit millisecond, a lowercase z, hour 24, month 13, a sign in the
    // year, a dash inside the offset, slashes, or no zone at all.
    const char* const rejected[] = {
        "2015-03-01T10:20:30.456+0000 ", "2015-03-01T10:20:30.456+02:0", "2015-03-01T10:20:30.456+2400",
        "2015-03-01T10:20:30.456+0160",  "2015-03-01T10:20:30.4x6Z",     "2015-03-01T10:20:30.456z",
        "2015-03-01T24:20:30.456Z",      "2015-13-01T10:20:30.456Z",     "-015-03-01T10:20:30.456Z",
        "2015-03-01T10:20:30.456+00-00", "2015/03/01T10:20:30.456Z",     "2015-03-01T10:20:30.456",
    };
    for (const char* text : rejected) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(JsonMapper::parseDate(QString::fromLatin1(text)).isValid());
    }
    // An offset of -00:30 moves the last millisecond of the leap day forward half an hour, to
    // 00:29:59.999 on 1 March in UTC.
    EXPECT_EQ(JsonMapper::parseDate(u"2016-02-29T23:59:59.999-00:30"),
              QDateTime(QDate(2016, 3, 1), QTime(0, 29, 59, 999), Qt::UTC));
}

} // namespace
