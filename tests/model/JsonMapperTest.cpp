/*
 * Checks JsonMapper, which fills model records from JSON by property name and writes them back,
 * and ModelValue, the loose value that reads one datum as an integer, a truth or text. Reading
 * skips unknown keys and values of the wrong kind, and null clears a property. Nested objects and
 * arrays become records and lists of records, and dates are read only in one fixed pattern.
 * Writing leaves out empty properties, writes dates in the same pattern and binary data as base64.
 * recordsFromData and recordFromData start from raw bytes and give an empty list or a null record
 * when the top level is of the wrong kind or does not parse.
 */
#include "model/JsonMapper.h"

#include "model/ChatMessage.h"
#include "model/ChatPMServer.h"
#include "model/ChatRatingMetaInfo.h"
#include "model/ChatRatingValue.h"
#include "model/ChatRoom.h"
#include "model/ChatUser.h"
#include "model/ChatUserInvitations.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <gtest/gtest.h>

namespace {

// An unparsable literal yields an empty QJsonObject, so a broken test input shows up as missing
// fields and not as a crash.
QJsonObject parse(const char* json) {
    return QJsonDocument::fromJson(QByteArray(json)).object();
}

TEST(ModelValue, ReadsNumbersTextAndBooleansAlike) {
    struct Case {
        ModelValue value;
        qint64 integer;
        bool truth;
        QString text;
    };
    // Text reads as an integer from its leading sign and digits after any spaces (" -7abc" gives
    // -7). Doubles truncate toward zero (-3.9 gives -3), and numbers too large for qint64 clamp to
    // its maximum, whether they come as text or as a double. Truth does not simply follow the
    // integer: "yes" is true with an integer of 0. A default value is 0, false and a null string.
    const Case cases[] = {
        {ModelValue(12), 12, true, "12"},
        {ModelValue("12"), 12, true, "12"},
        {ModelValue(" -7abc"), -7, true, " -7abc"},
        {ModelValue("00"), 0, false, "00"},
        {ModelValue("abc"), 0, false, "abc"},
        {ModelValue("0"), 0, false, "0"},
        {ModelValue("yes"), 0, true, "yes"},
        {ModelValue(3.9), 3, true, "3.9"},
        {ModelValue(-3.9), -3, true, "-3.9"},
        {ModelValue(true), 1, true, "1"},
        {ModelValue("99999999999999999999"), std::numeric_limits<qint64>::max(), true,
         "99999999999999999999"},
        {ModelValue(1e300), std::numeric_limits<qint64>::max(), true, "1e+300"},
        {ModelValue(), 0, false, QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text.toStdString());
        EXPECT_EQ(c.value.toInt(), c.integer);
        EXPECT_EQ(c.value.toBool(), c.truth);
        EXPECT_EQ(c.value.toString(), c.text);
    }
    // Only the absence of a value or a JSON null counts as empty; zero does not.
    EXPECT_TRUE(ModelValue().isEmpty());
    EXPECT_TRUE(ModelValue(QJsonValue()).isEmpty());
    EXPECT_FALSE(ModelValue(0).isEmpty());
}

TEST(JsonMapper, FillsPropertiesByNameAndIgnoresUnknownKeys) {
    const auto room = JsonMapper::recordFromJson<ChatRoom>(parse(R"({
        "id": "42", "topic": "Fun", "slots": 8, "public": 1, "no_such_key": 5,
        "host": {"id": 3, "name": "G_1", "ratings": [{"rating_id": 1, "ratings_count": 2, "rating_total_value": 10},
                                                     7, "text", [1, 2]]},
        "usersInRoom": [{"id": 3}, {"id": 4}],
        "userInvitions": [{"id": 9, "chat_room": {"id": 42}, "user_to": {"name": "G_2"}}],
        "pm_server": {"id": 7, "hostname": "pmhost", "hostport": 19132}
    })"));
    // The id arrives as the string "42" and still reads as the number 42.
    EXPECT_EQ(room->id().toInt(), 42);
    EXPECT_EQ(room->topic(), "Fun");
    EXPECT_EQ(room->slots_().toInt(), 8);
    EXPECT_TRUE(room->public_().toBool());
    // Keys that are absent leave a text property null and a ModelValue property empty.
    EXPECT_TRUE(room->desc().isNull());
    EXPECT_TRUE(room->category_id().isEmpty());
    ASSERT_TRUE(room->host());
    EXPECT_EQ(room->host()->name(), "G_1");
    // Only object elements can be rating tallies.
    ASSERT_EQ(room->host()->ratings().size(), 1);
    EXPECT_EQ(room->host()->ratings().at(0)->rating_total_value().toInt(), 10);
    ASSERT_EQ(room->usersInRoom().size(), 2);
    EXPECT_EQ(room->usersInRoom().at(1)->id().toInt(), 4);
    ASSERT_EQ(room->userInvitions().size(), 1);
    EXPECT_EQ(room->userInvitions().at(0)->chat_room()->id().toInt(), 42);
    EXPECT_EQ(room->userInvitions().at(0)->user_to()->name(), "G_2");
    ASSERT_TRUE(room->pm_server());
    // hostport arrives as a number and reads back as its text.
    EXPECT_EQ(room->pm_server()->hostport(), "19132");
    // The record's own state is made by its construction, not by the reply.
    EXPECT_FALSE(room->isDirty());
    EXPECT_TRUE(room->timeStamp().isValid());
}

// Objects in one list mostly share their keys; each still gets exactly its own, also when it has as many keys
// as the one before, or when an object of the same class is read inside another.
TEST(JsonMapper, ObjectsInAListKeepTheirOwnKeys) {
    // Rooms 2 and 3 bring keys that earlier rooms lack, room 4 has no id, and room 6 has as many
    // keys as room 5 but different ones. Room 3's nested chat_room, id 30, is read while room 3
    // itself is still being filled. Each room must end up with only its own values.
    const auto rooms = JsonMapper::recordsFromData<ChatRoom>(R"([
        {"id": 1, "topic": "one", "slots": 4},
        {"id": 2, "topic": "two", "slots": 5, "bot": 1, "unknown": 0},
        {"id": 3, "desc": "three",
         "userInvitions": [{"id": 8, "chat_room": {"id": 30, "fc_user": "Bob", "wifi": 1}}]},
        {"topic": "four", "slots": 6},
        {"id": 5, "desc": "five", "bot": 0},
        {"id": 6, "topic": "six", "slots": 7}
    ])");
    ASSERT_EQ(rooms.size(), 6);
    // The summary order is id, topic, desc, slots, bot, fc_user, wifi, and {} marks a key the
    // object did not have.
    const auto summary = [](const ChatRoom& room) {
        return QStringList{room.id().toString(),     room.topic(),          room.desc(),
                           room.slots_().toString(), room.bot().toString(), room.fc_user(),
                           room.wifi().toString()};
    };
    EXPECT_EQ(summary(*rooms.at(0)), QStringList({"1", "one", {}, "4", {}, {}, {}}));
    EXPECT_EQ(summary(*rooms.at(1)), QStringList({"2", "two", {}, "5", "1", {}, {}}));
    EXPECT_EQ(summary(*rooms.at(2)), QStringList({"3", {}, "three", {}, {}, {}, {}}));
    ASSERT_EQ(rooms.at(2)->userInvitions().size(), 1);
    EXPECT_EQ(summary(*rooms.at(2)->userInvitions().at(0)->chat_room()),
              QStringList({"30", {}, {}, {}, {}, "Bob", "1"}));
    EXPECT_EQ(summary(*rooms.at(3)), QStringList({{}, "four", {}, "6", {}, {}, {}}));
    EXPECT_EQ(summary(*rooms.at(4)), QStringList({"5", {}, "five", {}, "0", {}, {}}));
    EXPECT_EQ(summary(*rooms.at(5)), QStringList({"6", "six", {}, "7", {}, {}, {}}));
}

TEST(JsonMapper, NullClearsAndWrongKindsLeaveEmpty) {
    // null clears host and topic. A string where a list belongs and a number where an object
    // belongs leave the list empty and the record null.
    const auto room = JsonMapper::recordFromJson<ChatRoom>(
        parse(R"({"host": null, "topic": null, "usersInRoom": "nobody", "pm_server": 7})"));
    EXPECT_FALSE(room->host());
    EXPECT_TRUE(room->topic().isNull());
    EXPECT_TRUE(room->usersInRoom().isEmpty());
    EXPECT_FALSE(room->pm_server());
}

TEST(JsonMapper, ReadsDatesInThePatternOnly) {
    struct Case {
        const char* text;
        QDateTime expected;
    };
    const QDateTime instant(QDate(2015, 3, 1), QTime(10, 20, 30, 456), Qt::UTC);
    // Only yyyy-MM-ddTHH:mm:ss.zzz followed by +hhmm, +hh:mm or Z is accepted, and it is converted
    // to UTC. A space in place of T, missing milliseconds or a day that does not exist give an
    // invalid QDateTime.
    const Case cases[] = {
        {"2015-03-01T10:20:30.456+0000", instant},
        {"2015-03-01T12:20:30.456+0200", instant},
        {"2015-03-01T05:20:30.456-05:00", instant},
        {"2015-03-01T10:20:30.456Z", instant},
        {"2015-03-01 10:20:30", {}},
        {"2015-03-01T10:20:30+0000", {}},
        {"2015-02-30T10:20:30.456+0000", {}},
        {"", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // The date reaches the mapper as a JSON string in the open_time field.
        const auto room = JsonMapper::recordFromJson<ChatRoom>(QJsonObject{{"open_time", c.text}});
        EXPECT_EQ(room->open_time(), c.expected);
        EXPECT_EQ(room->open_time().isValid(), c.expected.isValid());
    }
}

TEST(JsonMapper, ReadsTopLevelArraysAsListsAndScalarsAsNothing) {
    const auto kinds = JsonMapper::recordsFromData<ChatRatingMetaInfo>(
        R"([{"id": 1, "custom_values": ["bad", 2, {"x": 1}, "good"]}, 5, {"id": 2}])");
    ASSERT_EQ(kinds.size(), 2);
    EXPECT_EQ(kinds.at(0)->custom_values(), QStringList({"bad", "2", "good"}));
    EXPECT_EQ(kinds.at(1)->id().toInt(), 2);

    // A top-level object is not a list, so recordsFromData returns nothing. An array or unparsable
    // data makes recordFromData return a null record.
    EXPECT_TRUE(JsonMapper::recordsFromData<ChatUser>(R"({"id": 1})").isEmpty());
    EXPECT_FALSE(JsonMapper::recordFromData<ChatUser>("[1]"));
    EXPECT_FALSE(JsonMapper::recordFromData<ChatUser>("not json"));
    ASSERT_TRUE(JsonMapper::recordFromData<ChatUser>(R"({"id": 1})"));
}

TEST(JsonMapper, WritesAMessageWithoutItsEmptyProperties) {
    ChatMessage message;
    message.fromName.set("Alice");
    message.fromId.set("session-a");
    message.userId.set(ModelValue(5));
    message.to.set("All");
    message.message.set("hi \"there\"");

    // The record is turned into pretty-printed JSON bytes.
    const QByteArray data = JsonMapper::dataFromRecord(message);
    EXPECT_TRUE(data.contains('\n')) << "pretty-printed";
    const QJsonObject written = QJsonDocument::fromJson(data).object();
    // Only the properties that were set appear, plus isComingMsg, which is written as false
    // without being set and so does not count as empty.
    EXPECT_EQ(written, (QJsonObject{{"fromName", "Alice"},
                                    {"fromId", "session-a"},
                                    {"userId", 5},
                                    {"to", "All"},
                                    {"message", "hi \"there\""},
                                    {"isComingMsg", false}}));

    const auto read = JsonMapper::recordFromData<ChatMessage>(data);
    // messageType was never written, so it reads back empty.
    EXPECT_TRUE(read->messageType().isEmpty());
    EXPECT_EQ(read->message(), "hi \"there\"");
    EXPECT_EQ(read->userId().toInt(), 5);
}

TEST(JsonMapper, WritesEveryKindOfProperty) {
    ChatRoom room;
    room.id.set(ModelValue("42"));
    // isDirty is written like any other property when it is set.
    room.isDirty.set(true);
    room.open_time.set(QDateTime(QDate(2015, 3, 1), QTime(10, 20, 30, 456), Qt::UTC));
    auto host = std::make_shared<ChatUser>();
    host->name.set("G_1");
    room.host.set(host);
    room.usersInRoom.set({host});

    const QJsonObject written = JsonMapper::jsonFromRecord(room);
    EXPECT_EQ(written.value("id"), "42");
    EXPECT_EQ(written.value("isDirty"), true);
    // Dates are written in the same pattern they are read in, with a +0000 zone.
    EXPECT_EQ(written.value("open_time"), "2015-03-01T10:20:30.456+0000");
    EXPECT_EQ(written.value("host").toObject(), (QJsonObject{{"name", "G_1"}}));
    EXPECT_EQ(written.value("usersInRoom").toArray().size(), 1);
    // topic was never set and is left out; allUsersInRoom is missing as well.
    EXPECT_FALSE(written.contains("topic"));
    EXPECT_FALSE(written.contains("allUsersInRoom"));

    ChatMessage message;
    message.data.set(QByteArray("\x01\x02\xff", 3));
    const QJsonObject withData = JsonMapper::jsonFromRecord(message);
    // Binary data is written as base64: the bits of 01 02 FF regroup into sixes as 0, 16, 11, 63,
    // which are "AQL/". Reading decodes it back to the same bytes.
    EXPECT_EQ(withData.value("data"), "AQL/");
    EXPECT_EQ(JsonMapper::recordFromJson<ChatMessage>(withData)->data(), QByteArray("\x01\x02\xff", 3));
}

} // namespace
