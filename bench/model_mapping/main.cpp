// Mapping a room list reply into records, against parsing the same text into a QJsonDocument alone.

#include "model/ChatRoom.h"
#include "model/JsonMapper.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <utility>
#include <vector>

namespace {

constexpr int kRooms = 10000;
constexpr int kUsersPerRoom = 4;
constexpr int kRounds = 15;

QJsonObject user(int id) {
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

QByteArray roomListReply(int roomCount) {
    QJsonArray rooms;
    for (int room = 0; room < roomCount; ++room) {
        QJsonArray users;
        for (int i = 0; i < kUsersPerRoom; ++i) {
            users.append(user(room * kUsersPerRoom + i));
        }
        QJsonObject entry{{"id", room},
                          {"category_id", room % 3 + 1},
                          {"host", user(room * kUsersPerRoom)},
                          {"topic", QStringLiteral("Room number %1").arg(room)},
                          {"desc", "A world to build in together"},
                          {"open_time", "2015-03-01T10:20:30.456+0000"},
                          {"slots", 8},
                          {"slots_filled", "4"},
                          {"voice_enabled", 1},
                          {"public", 1},
                          {"status", 1},
                          {"survival", 0},
                          {"wifi", 1},
                          {"phone_type", 0},
                          {"allUsersInRoom", users}};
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
    return QJsonDocument(reply).toJson(QJsonDocument::Compact);
}

// Milliseconds of this thread's processor time (user and system) since some fixed point: on a shared machine
// the time other programs hold the processor is not counted, as wall-clock time would count it.
double threadMilliseconds() {
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// Milliseconds that work takes. What work returns is kept until the clock has stopped, so freeing the
// document or the records, which a caller does later, is not counted.
template <typename Work> double timed(Work work) {
    const double start = threadMilliseconds();
    const auto result = work();
    return threadMilliseconds() - start;
}

} // namespace

// With --smoke, a small reply and one round: the program is run as a test to show it still works.
int main(int argc, char** argv) {
    const bool smoke = argc > 1 && std::strcmp(argv[1], "--smoke") == 0;
    const int rooms = smoke ? 100 : kRooms;
    const int rounds = smoke ? 1 : kRounds;
    const QByteArray reply = roomListReply(rooms);
    qsizetype parsedRooms = 0;
    qsizetype mappedRooms = 0;

    // The two alternate, and each keeps its fastest round, so that a busy machine slows both alike.
    double parseOnly = 1e300;
    double parseAndMap = 1e300;
    for (int round = 0; round < rounds; ++round) {
        parseOnly = std::min(parseOnly, timed([&] {
                                 QJsonDocument document = QJsonDocument::fromJson(reply);
                                 parsedRooms = document.object().value("data").toArray().size();
                                 return document;
                             }));
        parseAndMap = std::min(parseAndMap, timed([&] {
                                   QJsonDocument document = QJsonDocument::fromJson(reply);
                                   RecordList<ChatRoom> records = JsonMapper::recordsFromJson<ChatRoom>(
                                       document.object().value("data").toArray());
                                   mappedRooms = records.size();
                                   return std::make_pair(std::move(document), std::move(records));
                               }));
    }

    std::printf("room list reply: %d rooms, %d users each, %.1f MB of JSON; processor time, best of %d\n",
                rooms, kUsersPerRoom, reply.size() / 1e6, rounds);
    std::printf("parse into QJsonDocument:        %8.1f ms (%lld rooms)\n", parseOnly,
                static_cast<long long>(parsedRooms));
    std::printf("parse and map into ChatRoom:     %8.1f ms (%lld rooms)\n", parseAndMap,
                static_cast<long long>(mappedRooms));
    std::printf("ratio (parse and map / parse):   %8.2f\n", parseAndMap / parseOnly);
    return parsedRooms == rooms && mappedRooms == rooms ? 0 : 1;
}
