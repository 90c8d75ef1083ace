// What relayed datagrams of strangers cost a lobby member, all in: strangers registered with the development
// name service send lobby joins through it to a member whose room lists none of them; the member runs in a
// process of its own with its real switch, listener and receive gate. Beside it, in the same run and in a
// process of its own as well, the reference: a host that only receives, checks, decrypts and reads each
// relayed datagram. Printed for 300 names at 1000 datagrams a second, 2000 at 2000 and 5000 at 5000 (or the
// cases given): the processor time per relayed datagram of both and their ratio, the member's share of one
// core, and its busiest threads.
//
//   bench_relay_flood [--smoke] [--seconds N (default 20)] [--case NAMES:RATE (instead of the three)]...

#include "BenchmarkProcess.h"
#include "ChildProcess.h"
#include "MemberProcess.h"
#include "ReferenceProcess.h"
#include "StrangerCrowd.h"
#include "kit/Logger.h"
#include "lobby/LobbySettings.h"
#include "nameservice/NameServiceServer.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

struct Case {
    int names;
    int rate;
};

// Threads below this share of a core are left out of the listing.
constexpr double kListedShare = 0.002;
constexpr std::uint32_t kNoSessionTimeoutMillis = 3600 * 1000;
// A management round or two past the member's host timeout, after which it has let silent hosts go.
constexpr double kManagementSeconds = 5;

double hostsGoneSeconds() {
    return LobbySettings().hostTimeout / 1000.0 + kManagementSeconds;
}

double shareOfCore(double cpuMillis, double seconds) {
    return cpuMillis / 1000 / seconds;
}

double shareOfCore(const ChildProcess::Times& times, double seconds) {
    return shareOfCore(times.cpuMillis(), seconds);
}

void printThreads(const ChildProcess::Times& times, double seconds) {
    std::printf("      threads:");
    for (const ChildProcess::ThreadTime& thread : times.threads)
        if (shareOfCore(thread.cpuMillis, seconds) >= kListedShare)
            std::printf("  %s %.2f %%", thread.name.c_str(), 100 * shareOfCore(thread.cpuMillis, seconds));
    std::printf("\n");
}

// The child's processor time while body runs.
template <class Body> ChildProcess::Times timed(const ChildProcess& child, Body body) {
    const ChildProcess::Times before = child.times();
    body();
    return ChildProcess::elapsed(before, child.times());
}

// Registers the reference child under the name; false when the name service did not take it.
bool registerReference(ChildProcess& reference, std::uint32_t port, const std::string& name) {
    std::uint8_t registered = 0;
    return writeValue(reference.commandFd(), &port, sizeof port) && writeText(reference.commandFd(), name) &&
           readValue(reference.replyFd(), &registered, sizeof registered) && registered == 1;
}

} // namespace

int main(int argc, char** argv) {
    std::vector<Case> cases{{300, 1000}, {2000, 2000}, {5000, 5000}};
    std::vector<Case> chosen;
    double seconds = 20;
    for (int i = 1; i < argc; ++i) {
        Case c;
        if (std::strcmp(argv[i], "--smoke") == 0) {
            chosen = {{50, 200}};
            seconds = 1;
        } else if (std::strcmp(argv[i], "--seconds") == 0 && i + 1 < argc) {
            seconds = std::atof(argv[++i]);
        } else if (std::strcmp(argv[i], "--case") == 0 && i + 1 < argc &&
                   std::sscanf(argv[++i], "%d:%d", &c.names, &c.rate) == 2 && c.names > 0 && c.rate > 0) {
            chosen.push_back(c);
        } else {
            std::fprintf(stderr, "usage: bench_relay_flood [--smoke] [--seconds N] [--case NAMES:RATE]...\n");
            return 2;
        }
    }
    if (!chosen.empty())
        cases = chosen;

    // Forked before any thread starts.
    ChildProcess member(
        [&](int commandFd, int replyFd) { return runMember(argc, argv, commandFd, replyFd); });
    std::vector<std::unique_ptr<ChildProcess>> references;
    for (std::size_t index = 0; index < cases.size(); ++index)
        references.push_back(std::make_unique<ChildProcess>(runReference));

    prepareBenchmarkProcess();
    kit::setLogSink([](std::string_view, std::string_view) {});
    devserver::NameServiceConfig config;
    config.listen = {kit::SocketAddress(kit::IPAddress::loopbackIPv4(), 0)};
    // Every name is registered before the first flood; those of later cases wait silent until their turn.
    config.sessionTimeoutMillis = kNoSessionTimeoutMillis;
    std::string error;
    const auto nameService = devserver::NameServiceServer::start(config, error);
    if (!nameService) {
        std::fprintf(stderr, "development name service: %s\n", error.c_str());
        return 1;
    }
    const kit::SocketAddress server = nameService->addresses().at(0);
    const std::uint32_t port = server.port();
    std::optional<std::string> memberName;
    if (writeValue(member.commandFd(), &port, sizeof port))
        memberName = readText(member.replyFd());
    if (!memberName) {
        std::fprintf(stderr, "the member did not register with the name service\n");
        return 1;
    }

    // Registered before any flood: the member's answer to a flood must not decide whether the next one gets
    // its names.
    std::vector<std::unique_ptr<StrangerCrowd>> crowds;
    int sources = 0;
    for (std::size_t index = 0; index < cases.size(); ++index) {
        // Names and sources of their own for each case, so that the hosts of one case are not those of the
        // next.
        crowds.push_back(std::make_unique<StrangerCrowd>(server, cases[index].names,
                                                         "STRANGER-" + std::to_string(index) + "-", sources));
        sources += StrangerCrowd::sourcesFor(cases[index].names);
        if (crowds.back()->size() < cases[index].names ||
            !registerReference(*references[index], port, "REFERENCE-" + std::to_string(index))) {
            std::fprintf(stderr, "the name service took %d of %d names\n", crowds.back()->size(),
                         cases[index].names);
            return 1;
        }
    }

    std::printf("lobby joins from strangers relayed by the development name service, %.0f s per figure\n",
                seconds);
    const ChildProcess::Times idle =
        timed(member, [&] { std::this_thread::sleep_for(std::chrono::duration<double>(seconds)); });
    std::printf("  member without a flood: %.2f %% of a core\n", 100 * shareOfCore(idle, seconds));
    printThreads(idle, seconds);
    std::printf("%7s %7s %16s %16s %7s %15s\n", "names", "rate/s", "reference us/dg", "member us/dg", "ratio",
                "member's core");
    for (std::size_t index = 0; index < cases.size(); ++index) {
        const Case& c = cases[index];
        ChildProcess& reference = *references[index];
        const ChildProcess::Times floor = timed(
            reference, [&] { crowds[index]->flood("REFERENCE-" + std::to_string(index), c.rate, seconds); });
        std::uint64_t received = 0;
        reference.finish();
        readValue(reference.replyFd(), &received, sizeof received);
        // The strangers of the case before are silent by now; the member lets their hosts go once they have
        // been silent for its host timeout.
        if (index > 0)
            std::this_thread::sleep_for(
                std::chrono::duration<double>(std::max(0.0, hostsGoneSeconds() - seconds)));

        long sent = 0;
        const ChildProcess::Times spent =
            timed(member, [&] { sent = crowds[index]->flood(*memberName, c.rate, seconds); });
        const double referenceMicros =
            received > 0 ? 1000 * floor.cpuMillis() / static_cast<double>(received) : 0;
        const double memberMicros = 1000 * spent.cpuMillis() / static_cast<double>(sent);
        std::printf("%7d %7d %16.1f %16.1f %7.2f %13.2f %%\n", c.names, c.rate, referenceMicros, memberMicros,
                    referenceMicros > 0 ? memberMicros / referenceMicros : 0,
                    100 * shareOfCore(spent, seconds));
        printThreads(spent, seconds);
        if (received < static_cast<std::uint64_t>(sent) * 9 / 10)
            std::printf("      (the reference received %llu of %ld)\n",
                        static_cast<unsigned long long>(received), sent);
    }
    return 0;
}
