// Mapping a room list reply into records, against parsing the same text into a QJsonDocument alone.

#include "RoomListReply.h"
#include "ThreadClock.h"
#include "model/ChatRoom.h"
#include "model/JsonMapper.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <utility>
#include <vector>

namespace {

constexpr int kRooms = 10000;
constexpr int kUsersPerRoom = 4;
constexpr int kRounds = 15;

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
    const QByteArray reply = roomListReply(rooms, kUsersPerRoom);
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
