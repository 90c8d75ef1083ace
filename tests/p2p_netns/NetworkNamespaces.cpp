#include "NetworkNamespaces.h"

#include <cerrno>
#include <csignal>
#include <filesystem>
#include <regex>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace netns {

namespace {

// Runs argv (searched in PATH and the system folders) with its output discarded; true on exit status 0.
bool spawn(const std::vector<std::string>& argv) {
    std::vector<char*> args;
    for (const std::string& arg : argv)
        args.push_back(const_cast<char*>(arg.c_str()));
    args.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0)
        return false;
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0) {
    }
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

bool hasTool(const std::string& name) {
    for (const char* folder : {"/usr/sbin/", "/sbin/", "/usr/bin/", "/bin/"})
        if (::access((folder + name).c_str(), X_OK) == 0)
            return true;
    return false;
}

// A run that was killed (a time limit, an interrupt) could not remove its namespaces; their names carry its
// process id. Those of processes that are gone are removed, so they do not pile up under /run/netns.
void removeNamespacesOfEndedRuns() {
    static const std::regex ownName("vt([0-9]{1,9})-.*");
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/run/netns", error)) {
        const std::string name = entry.path().filename().string();
        std::smatch match;
        if (!std::regex_match(name, match, ownName))
            continue;
        const pid_t owner = static_cast<pid_t>(std::stol(match[1].str()));
        if (::kill(owner, 0) != 0 && errno == ESRCH)
            spawn({"ip", "netns", "delete", name});
    }
}

} // namespace

std::string NetworkNamespaces::unavailableReason() {
    if (::geteuid() != 0)
        return "the network-namespace tests need root (run them as root, as CI does)";
    if (!hasTool("ip"))
        return "the network-namespace tests need the ip tool (package iproute2)";
    if (!hasTool("nft"))
        return "the network-namespace tests need the nft tool (package nftables)";
    return {};
}

NetworkNamespaces::NetworkNamespaces() : prefix_("vt" + std::to_string(::getpid()) + "-") {
    if (unavailableReason().empty())
        removeNamespacesOfEndedRuns();
}

NetworkNamespaces::~NetworkNamespaces() {
    // Removing a namespace removes its interfaces (and the veth peers in other namespaces) and its rules.
    for (auto name = names_.rbegin(); name != names_.rend(); ++name)
        spawn({"ip", "netns", "delete", *name});
}

std::string NetworkNamespaces::add(const std::string& role) {
    std::string name = prefix_ + role;
    if (run({"ip", "netns", "add", name})) {
        names_.push_back(name);
        runIn(name, {"ip", "link", "set", "lo", "up"});
    }
    return name;
}

bool NetworkNamespaces::run(const std::vector<std::string>& argv) {
    if (spawn(argv))
        return true;
    std::string text;
    for (const std::string& arg : argv)
        text += (text.empty() ? "" : " ") + arg;
    failures_.push_back(text);
    return false;
}

bool NetworkNamespaces::runIn(const std::string& ns, std::vector<std::string> argv) {
    argv.insert(argv.begin(), {"ip", "netns", "exec", ns});
    return run(argv);
}

bool NetworkNamespaces::link(const std::string& nsA, const std::string& ifA, const std::string& nsB,
                             const std::string& ifB) {
    return run({"ip", "link", "add", ifA, "netns", nsA, "type", "veth", "peer", "name", ifB, "netns", nsB}) &&
           runIn(nsA, {"ip", "link", "set", ifA, "up"}) && runIn(nsB, {"ip", "link", "set", ifB, "up"});
}

} // namespace netns
