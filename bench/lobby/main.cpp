// What a flood of joins from senders the lobby does not list costs the member, side by side in one run.
// First, on a virtual clock: how many messages a second reach the main thread while strangers cycle through
// 200, 300 and 1000 names, against one stranger sending at the same rate (the reference). Then, in real
// time: the share of one core the member's process spends while 300 names send 1000 joins a second, against
// one name sending as many, and against the receive thread waking as often with nothing to hand on. The flood
// enters where the switch's listener hands messages to the lobby, so the switch's own cost per datagram is
// not in these figures; look-ups of the room are answered at once, as a room that lists none of the senders.
//
//   bench_lobby [--smoke]

#include "LobbyJoin.h"
#include "ThreadClock.h"
#include "kit/Logger.h"
#include "kit/MemoryAudioDevice.h"
#include "lobby/ChatController.h"
#include "lobby/LobbySettings.h"
#include "support/ManualClockSource.h"
#include "support/QueuedCallCounter.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <sys/resource.h>
#include <thread>
#include <vector>

namespace {

struct Sender {
    std::string name;
    QByteArray join;
};

std::vector<Sender> senders(int names) {
    std::vector<Sender> made;
    for (int index = 0; index < names; ++index) {
        const std::string name = "STRANGER-" + std::to_string(index);
        made.push_back({name, lobbyJoin(ChatController::Join, QString::fromStdString(name), index)});
    }
    return made;
}

void receive(ChatController& member, const Sender& sender) {
    member.onReceivedMessage(reinterpret_cast<const std::uint8_t*>(sender.join.constData()),
                             static_cast<std::uint32_t>(sender.join.size()), sender.name.c_str(), true);
}

// Messages a second that reach the main thread while `names` cycle at `rate` a second for `seconds`.
double reachingPerSecond(ChatController& member, testsupport::QueuedCallCounter& calls, int names, int rate,
                         int seconds) {
    const auto clock = std::make_shared<testsupport::ManualClockSource>();
    member.setReceiveClock(clock);
    member.startCommunication();
    const std::vector<Sender> flood = senders(names);
    const long before = calls.count;
    long sent = 0;
    for (int millis = 0; millis < seconds * 1000; ++millis) {
        clock->advanceMillis(1);
        for (; sent < static_cast<long>(millis + 1) * rate / 1000; ++sent) {
            receive(member, flood[static_cast<std::size_t>(sent % names)]);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
        }
    }
    member.stopCommunication();
    member.setReceiveClock(nullptr);
    return static_cast<double>(calls.count - before) / seconds;
}

double processSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

struct Shares {
    // The whole process: the lobby, the idle switch and the thread that paces the flood.
    double process = 0;
    // The lobby's own work: the main thread, and the receive thread inside the lobby's receive call.
    double lobby = 0;
};

// Shares of one core while `names` cycle at `rate` joins a second for `seconds`; with no names, the thread
// that stands in for the switch's receive thread wakes as often and hands on nothing.
Shares coreShares(ChatController& member, int names, int rate, double seconds) {
    member.startCommunication();
    const std::vector<Sender> flood = senders(names);
    std::atomic<bool> stop{false};
    double receiveMillis = 0;
    const double processBefore = processSeconds();
    const double mainBefore = threadMilliseconds();
    const auto start = std::chrono::steady_clock::now();
    std::thread receiver([&] {
        const auto period = std::chrono::microseconds(1'000'000 / rate);
        auto next = start;
        for (std::size_t sent = 0; !stop; ++sent) {
            if (!flood.empty()) {
                const double before = threadMilliseconds();
                receive(member, flood[sent % flood.size()]);
                receiveMillis += threadMilliseconds() - before;
            }
            next += period;
            std::this_thread::sleep_until(next);
        }
    });
    QEventLoop loop;
    QTimer::singleShot(static_cast<int>(seconds * 1000), &loop, &QEventLoop::quit);
    loop.exec();
    stop = true;
    receiver.join();
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const Shares shares{(processSeconds() - processBefore) / elapsed,
                        (threadMilliseconds() - mainBefore + receiveMillis) / 1000 / elapsed};
    member.stopCommunication();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
    return shares;
}

} // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    // The lobby's log lines about the flood are not what is measured.
    kit::setLogSink([](std::string_view, std::string_view) {});
    const bool smoke = argc > 1 && std::strcmp(argv[1], "--smoke") == 0;
    const int gateSeconds = smoke ? 1 : 5;
    const double cpuSeconds = smoke ? 1 : 15;

    LobbySettings settings;
    settings.switchPort = 0;
    settings.switchInterfaces = {"lo"};
    // No name service answers there: the member's switch stays idle, as the flood bypasses it.
    settings.servicePort = 9;
    ChatController member(kit::MemoryAudioDevice::create());
    if (!member.initChatControllerWithDomain(QStringLiteral("127.0.0.1"), settings)) {
        std::fprintf(stderr, "the member's switch could not be opened\n");
        return 1;
    }
    // The room as the backend has it lists none of the senders.
    QObject::connect(&member, &ChatController::unlistedJoin, &member, [&] { member.setSessionIDs({}); });
    testsupport::QueuedCallCounter calls;
    member.installEventFilter(&calls);

    std::printf("joins from senders the lobby does not list, on a virtual clock: reaching the main thread "
                "a second\n");
    struct Case {
        int names;
        int rate;
    };
    const Case cases[] = {{200, 2000}, {257, 2000}, {300, 1000}, {1000, 20000}};
    for (const Case& c : cases) {
        const double reference = reachingPerSecond(member, calls, 1, c.rate, gateSeconds);
        const double cycling = reachingPerSecond(member, calls, c.names, c.rate, gateSeconds);
        std::printf("  %5d names at %6d/s: %8.1f/s  (one name at that rate: %6.1f/s, ratio %6.1f)\n", c.names,
                    c.rate, cycling, reference, cycling / std::max(reference, 1.0));
    }

    const Shares pacing = coreShares(member, 0, 1000, cpuSeconds);
    const Shares oneName = coreShares(member, 1, 1000, cpuSeconds);
    const Shares threeHundred = coreShares(member, 300, 1000, cpuSeconds);
    std::printf("\nprocessor time under 1000 joins a second, as a share of one core: the lobby's own, the "
                "process's\n");
    std::printf("  no joins (the receive thread waking as often)  %7.2f %%  %7.2f %%\n", 100 * pacing.lobby,
                100 * pacing.process);
    std::printf("  one name                                       %7.2f %%  %7.2f %%\n", 100 * oneName.lobby,
                100 * oneName.process);
    std::printf("  300 names                                      %7.2f %%  %7.2f %%  (lobby's ratio to one "
                "name %.2f)\n",
                100 * threeHundred.lobby, 100 * threeHundred.process, threeHundred.lobby / oneName.lobby);
    return 0;
}
