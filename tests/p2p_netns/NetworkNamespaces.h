#pragma once

#include <fcntl.h>
#include <optional>
#include <sched.h>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace netns {

// Network namespaces that a test makes for itself and removes again when it ends, whatever the outcome. Every
// command is run with a fixed argument list, never through a shell.
class NetworkNamespaces {
public:
    // Empty when namespaces can be made here; otherwise what is missing (root, ip, nft).
    static std::string unavailableReason();

    // Names get a prefix unique to this process, so parallel runs never meet.
    NetworkNamespaces();
    ~NetworkNamespaces();
    NetworkNamespaces(const NetworkNamespaces&) = delete;
    NetworkNamespaces& operator=(const NetworkNamespaces&) = delete;

    // Makes a namespace with its loopback up; returns its full name.
    std::string add(const std::string& role);
    // Runs a command; a failure is remembered (see failures) and false.
    bool run(const std::vector<std::string>& argv);
    // Runs a command inside a namespace.
    bool runIn(const std::string& ns, std::vector<std::string> argv);
    // A veth pair between two namespaces, each end with its name.
    bool link(const std::string& nsA, const std::string& ifA, const std::string& nsB, const std::string& ifB);
    // The commands that failed, as text.
    const std::vector<std::string>& failures() const { return failures_; }

    // Runs f on a thread that has entered the namespace: sockets made there, and threads started from
    // there, stay in it.
    template <class F> auto enter(const std::string& ns, F&& f) -> decltype(f()) {
        decltype(f()) result{};
        std::thread thread([&] {
            const int fd = ::open(("/var/run/netns/" + ns).c_str(), O_RDONLY | O_CLOEXEC);
            if (fd < 0)
                return;
            if (::setns(fd, CLONE_NEWNET) == 0)
                result = f();
            ::close(fd);
        });
        thread.join();
        return result;
    }

private:
    std::string prefix_;
    std::vector<std::string> names_;
    std::vector<std::string> failures_;
};

} // namespace netns
