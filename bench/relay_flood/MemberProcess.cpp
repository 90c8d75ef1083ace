/*
 * Runs in the child. It reads the port, starts a ChatController aimed at the name service on
 * loopback, and names the threads its initialisation started. A 10 ms timer polls until the
 * controller is connected, then sends its session id back as the host name. The event loop quits
 * when the command pipe turns readable, when that reply fails, or after ten seconds without a
 * connection. Whichever way it ends, the controller is stopped and released.
 */
#include "MemberProcess.h"

#include "ChildProcess.h"
#include "kit/Logger.h"
#include "kit/MemoryAudioDevice.h"
#include "lobby/ChatController.h"
#include "lobby/LobbySettings.h"

#include <QCoreApplication>
#include <QSocketNotifier>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <set>
#include <unistd.h>

namespace {

constexpr int kConnectTimeoutMillis = 10000;

std::set<int> ownThreads() {
    std::set<int> ids;
    // Each entry under /proc/self/task is named by a thread id.
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/task"))
        ids.insert(std::stoi(entry.path().filename().string()));
    return ids;
}

void nameThread(int id, const char* name) {
    // Writing a thread's comm file renames that thread.
    std::ofstream("/proc/self/task/" + std::to_string(id) + "/comm") << name;
}

// Names the threads the switch started, in the order it starts them (management first), so that the figures
// say which is which; the kernel hands out thread ids in increasing order.
void nameSwitchThreads(const std::set<int>& before) {
    const char* const names[] = {"switch-manage", "switch-receive"};
    std::size_t next = 0;
    // A set iterates in ascending order, so the lowest new id gets the first name; new threads
    // beyond the two names stay unnamed.
    for (int id : ownThreads())
        if (!before.count(id) && next < std::size(names))
            nameThread(id, names[next++]);
    // The main thread's id equals the process id.
    nameThread(getpid(), "lobby-main");
}

} // namespace

int runMember(int argc, char** argv, int commandFd, int replyFd) {
    QCoreApplication application(argc, argv);
    kit::setLogSink([](std::string_view, std::string_view) {});
    std::uint32_t port = 0;
    if (!readValue(commandFd, &port, sizeof port))
        return 1;
    LobbySettings settings;
    settings.switchPort = 0;
    settings.switchInterfaces = {"lo"};
    settings.servicePort = port;
    ChatController member(kit::MemoryAudioDevice::create());
    // Taken before initialisation, so the threads it starts are exactly those missing from this
    // set.
    const std::set<int> before = ownThreads();
    if (!member.initChatControllerWithDomain(QStringLiteral("127.0.0.1"), settings))
        return 1;
    nameSwitchThreads(before);
    // The room as the backend has it lists none of the senders.
    QObject::connect(&member, &ChatController::unlistedJoin, &member, [&] { member.setSessionIDs({}); });
    member.startCommunication();

    QTimer registration;
    QObject::connect(&registration, &QTimer::timeout, [&] {
        // The timer fires every 10 ms until the first connected tick stops it.
        if (!member.isConnected())
            return;
        registration.stop();
        // On a failed write the child quits, and the parent's readText sees end of file once the
        // child exits.
        if (!writeText(replyFd, member.clientSessionID().toStdString()))
            application.quit();
    });
    registration.start(10);
    QTimer::singleShot(kConnectTimeoutMillis, &application, [&] {
        // Still active means never connected: the child exits without a reply, so the parent's
        // readText fails.
        if (registration.isActive())
            application.quit();
    });
    // The read end turns readable on end of file when the parent closes its end.
    QSocketNotifier finished(commandFd, QSocketNotifier::Read);
    QObject::connect(&finished, &QSocketNotifier::activated, &application, &QCoreApplication::quit);
    application.exec();
    member.stopCommunication();
    member.releaseResource();
    return 0;
}
