// What a long list costs the UI thread: a room list reply of 1 000, 10 000 and 100 000 rooms from arrival to
// the first paint, stage by stage, with the peak memory of each size, and the lobby receiving a flood of
// texts. Every size runs in a process of its own (this program started again with --rooms or --lobby), so
// that its peak memory is its own; the figures come back on one line of standard output.

#include "BenchmarkProcess.h"
#include "PeakMemory.h"
#include "RoomListReply.h"
#include "RunAgain.h"
#include "ThreadClock.h"
#include "model/ChatMessage.h"
#include "model/ChatRoom.h"
#include "model/JsonMapper.h"
#include "platform/ui/MainWindow.h"
#include "platform/ui/NavigationController.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewDataSource.h"
#include "screens/lobby/ChatVC.h"
#include "screens/rooms/RoomTVCell.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTextStream>
#include <cstdio>
#include <sys/resource.h>
#include <unistd.h>

namespace {

// The room list screen's row height and header; its cells are filled the same way.
constexpr int kRoomRowHeight = 65;
constexpr int kUsersPerRoom = 2;
constexpr QSize kPhoneScreen(320, 568);
// A size that has not finished in this long, or has outgrown this much memory, is reported as such.
constexpr int kChildSeconds = 300;
constexpr rlim_t kChildMemory = rlim_t(6) << 30;

double residentMiB() {
    long pages = 0;
    long resident = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2) {
            resident = 0;
        }
        std::fclose(statm);
    }
    return double(resident) * double(sysconf(_SC_PAGESIZE)) / (1 << 20);
}

// Processor milliseconds that work takes on this thread.
template <typename Work> double timed(Work work) {
    const double start = threadMilliseconds();
    work();
    return threadMilliseconds() - start;
}

// Fed like the room list screen's table.
class RoomRows : public platform::TableViewDataSource {
public:
    RecordList<ChatRoom> rooms;

    int numberOfRows(platform::TableView&, int) override { return int(rooms.size()); }
    platform::TableViewCell* cellForRow(platform::TableView& table,
                                        const platform::IndexPath& indexPath) override {
        auto* cell = static_cast<RoomTVCell*>(table.dequeueReusableCell(RoomTVCell::reuseIdentifier));
        cell->setValue(rooms.at(indexPath.row));
        return cell;
    }
    int heightForHeader(platform::TableView&, int) override { return 1; }
};

// One size of room list: prints "parse map reload paint scroll frozenWallMs baseMiB peakMiB".
int runRoomList(int roomCount) {
    platform::TableView table;
    table.resize(kPhoneScreen);
    table.setRowHeight(kRoomRowHeight);
    table.registerCell(RoomTVCell::reuseIdentifier, [] { return new RoomTVCell; });
    RoomRows rows;
    table.setDataSource(&rows);
    table.show();
    QApplication::processEvents();
    QByteArray reply = roomListReply(roomCount, kUsersPerRoom);
    const double baseMiB = residentMiB();

    QElapsedTimer frozen;
    frozen.start();
    QJsonDocument document;
    const double parse = timed([&] { document = QJsonDocument::fromJson(reply); });
    const double map = timed([&] {
        rows.rooms = JsonMapper::recordsFromJson<ChatRoom>(document.object().value("data").toArray());
    });
    // The document is freed after the paint: the allocator's sorting of what it gave back would otherwise
    // land on whichever stage allocates next.
    const double reload = timed([&] { table.reloadData(); });
    const double paint = timed([&] { table.grab(); });
    const qint64 frozenMs = frozen.elapsed();
    const double scroll = timed([&] {
        table.scrollToBottom(false);
        table.grab();
    });
    std::printf("%f %f %f %f %f %lld %f %f\n", parse, map, reload, paint, scroll,
                static_cast<long long>(frozenMs), baseMiB, peakMiB());
    return rows.rooms.size() == roomCount ? 0 : 1;
}

// The lobby receiving that many texts through the screen's own path: prints "deliver settle paint baseMiB
// peakMiB"; while it runs, "delivered K after MS" lines say how far it got in how many processor ms.
int runLobby(int texts) {
    platform::MainWindow window;
    auto* chat = new ChatVC;
    window.setRootScreen(new platform::NavigationController(chat));
    window.resize(kPhoneScreen);
    window.show();
    QApplication::processEvents();
    const double baseMiB = residentMiB();

    const double start = threadMilliseconds();
    const double deliver = timed([&] {
        for (int i = 0; i < texts; ++i) {
            auto message = std::make_shared<ChatMessage>();
            message->fromId.set(QStringLiteral("peer"));
            message->fromName.set(QStringLiteral("Peer"));
            message->to.set(QStringLiteral("All"));
            message->message.set(QStringLiteral("Text number %1 from the flood").arg(i));
            message->isComingMsg.set(true);
            chat->onReceivedMessage(message, QStringLiteral("peer"));
            if ((i + 1) % 500 == 0) {
                std::printf("delivered %d after %.0f\n", i + 1, threadMilliseconds() - start);
                std::fflush(stdout);
            }
        }
    });
    // Redraws the screen put off run now.
    const double settle = timed([] { QApplication::processEvents(); });
    const double paint = timed([&] { window.grab(); });
    std::printf("%f %f %f %f %f\n", deliver, settle, paint, baseMiB, peakMiB());
    return 0;
}

int orchestrate(bool smoke) {
    const QList<int> sizes = smoke ? QList<int>{100, 1000} : QList<int>{1000, 10000, 100000};
    const int texts = smoke ? 200 : 10000;
    std::printf(
        "room list: %d users a room, a %dx%d table fed like the room list screen; processor ms of the UI "
        "thread; frozen = wall ms from the reply to the first paint; memory in MiB\n",
        kUsersPerRoom, kPhoneScreen.width(), kPhoneScreen.height());
    std::printf("%8s %8s %8s %8s %8s %10s %8s %8s %8s %10s\n", "rooms", "parse", "map", "reload", "paint",
                "scroll-end", "frozen", "peak", "growth", "KiB/room");
    QList<double> reloadAndPaint;
    QList<double> growth;
    int failures = 0;
    for (int rooms : sizes) {
        const ChildRun run = runAgain({QStringLiteral("--rooms"), QString::number(rooms)}, kChildSeconds);
        const QStringList& f = run.lastLine;
        if (!run.finished || f.size() != 8) {
            std::printf("%8d did not finish within %d s and %llu GiB\n", rooms, kChildSeconds,
                        static_cast<unsigned long long>(kChildMemory >> 30));
            ++failures;
            continue;
        }
        const double grown = f[7].toDouble() - f[6].toDouble();
        reloadAndPaint.append(f[2].toDouble() + f[3].toDouble());
        growth.append(grown);
        std::printf("%8d %8.1f %8.1f %8.1f %8.1f %10.1f %8d %8.0f %8.0f %10.2f\n", rooms, f[0].toDouble(),
                    f[1].toDouble(), f[2].toDouble(), f[3].toDouble(), f[4].toDouble(), f[5].toInt(),
                    f[7].toDouble(), grown, grown * 1024 / rooms);
    }
    if (failures == 0) {
        const double sizeRatio = double(sizes.last()) / sizes.first();
        std::printf("reload+first paint, %d rooms against %d rooms: %.2fx (goal: within 2x)\n", sizes.last(),
                    sizes.first(), reloadAndPaint.last() / reloadAndPaint.first());
        std::printf("peak memory growth, %d rooms against %d rooms: %.1fx for %.0fx the records\n",
                    sizes.last(), sizes.first(), growth.last() / std::max(1.0, growth.first()), sizeRatio);
    }

    const ChildRun run = runAgain({QStringLiteral("--lobby"), QString::number(texts)}, kChildSeconds);
    const QStringList& f = run.lastLine;
    if (!run.finished || f.size() != 5) {
        std::printf("lobby, %d texts: did not finish within %d s (%s processor ms)\n", texts, kChildSeconds,
                    qPrintable(f.join(QLatin1Char(' '))));
        return 1;
    }
    std::printf(
        "lobby, %d texts: delivering %.1f ms (%.1f us a text), pending redraws %.1f ms, paint %.1f ms, "
        "peak %.0f MiB, growth %.0f MiB\n",
        texts, f[0].toDouble(), f[0].toDouble() * 1000 / texts, f[1].toDouble(), f[2].toDouble(),
        f[4].toDouble(), f[4].toDouble() - f[3].toDouble());
    return failures == 0 ? 0 : 1;
}

} // namespace

// With --smoke, small sizes: the program is run as a test to show it still works.
int main(int argc, char** argv) {
    prepareBenchmarkProcess();
    const QString mode = argc > 1 ? QString::fromLatin1(argv[1]) : QString();
    const int count = argc > 2 ? QByteArray(argv[2]).toInt() : 0;
    if (count > 0) {
        const rlimit memory{kChildMemory, kChildMemory};
        setrlimit(RLIMIT_AS, &memory);
    }
    QApplication app(argc, argv);
    if (mode == QLatin1String("--rooms") && count > 0) {
        return runRoomList(count);
    }
    if (mode == QLatin1String("--lobby") && count > 0) {
        return runLobby(count);
    }
    return orchestrate(mode == QLatin1String("--smoke"));
}
