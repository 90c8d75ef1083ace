/*
 * Builds a compact JSON room list reply whose size grows with roomCount times usersPerRoom. Each
 * room carries full user objects, built the same way for the host and for every member. Every room
 * whose index leaves remainder 1 when divided by 3 also gets a game server object.
 */
#include "RoomListReply.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace {

QJsonObject user(int id) {
    // The id is zero-padded to twelve digits to finish the session id, so id 42 ends in
    // "000000000042".
    return {{"id", id},
            {"name", QStringLiteral("G_%1").arg(id)},
            {"alias", QStringLiteral("Player %1").arg(id)},
            {"image_url", QStringLiteral("https://example.test/u/%1.png").arg(id)},
            {"session_id", QStringLiteral("5f0c7a3e-0000-4000-8000-%1").arg(id, 12, 10, QLatin1Char('0'))},
            {"online", 1},
            {"status", 0},
            {"permission", "10"},
            {"ratings",
             QJsonArray{QJsonObject{{"rating_id", 1}, {"ratings_count", 3}, {"rating_total_value", 12}}}}};
}

} // namespace

QByteArray roomListReply(int roomCount, int usersPerRoom) {
    QJsonArray rooms;
    for (int room = 0; room < roomCount; ++room) {
        QJsonArray users;
        for (int i = 0; i < usersPerRoom; ++i) {
            // User ids run on across rooms. With 4 users per room, room 2 holds ids 8 to 11.
            users.append(user(room * usersPerRoom + i));
        }
        QJsonObject entry{{"id", room},
                          {"category_id", room % 3 + 1},
                          {"host", user(room * usersPerRoom)},
                          {"topic", QStringLiteral("Room number %1").arg(room)},
                          {"desc", "A world to build in together"},
                          {"open_time", "2015-03-01T10:20:30.456+0000"},
                          {"slots", 8},
                          {"slots_filled", QString::number(usersPerRoom)},
                          {"voice_enabled", 1},
                          {"public", 1},
                          {"status", 1},
                          {"survival", 0},
                          {"wifi", 1},
                          {"phone_type", 0},
                          {"allUsersInRoom", users}};
        // Rooms 1, 4, 7 and so on get a game server, so 10 rooms give 3 of them.
        if (room % 3 == 1) {
            entry.insert("pm_server", QJsonObject{{"id", room},
                                                  {"hostname", "pm.example.test"},
                                                  {"motd", "{-name-:-\u00A7aGreen Server-}"},
                                                  {"hostip", "203.0.113.7"},
                                                  {"hostport", "19132"},
                                                  {"maxplayers", 20},
                                                  {"numplayers", 4}});
        }
        rooms.append(entry);
    }
    const QJsonObject reply{{"success", true}, {"data", rooms}, {"error", ""}};
    // Compact output has no whitespace, which keeps the text the smallest the document allows.
    return QJsonDocument(reply).toJson(QJsonDocument::Compact);
}
