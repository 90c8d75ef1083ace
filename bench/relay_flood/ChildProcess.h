#pragma once

// A process the bench forks to hold one measured party (the member, or the reference), so that its processor
// time is its own: the bench reads it from /proc, thread by thread. The two talk through a pair of pipes;
// closing the command pipe is the child's cue to finish.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

class ChildProcess {
public:
    struct ThreadTime {
        std::string name;
        double cpuMillis = 0;
    };
    struct Times {
        std::vector<ThreadTime> threads;
        // Of all the threads.
        double cpuMillis() const;
    };
    // Runs in the child with its ends of the pipes; its result is the child's exit status.
    using Body = std::function<int(int commandFd, int replyFd)>;

    // Forks. Call it before this process starts a thread: only the calling thread lives on in the child.
    explicit ChildProcess(const Body& body);
    // Finishes the child and waits for it.
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    int commandFd() const { return commandFd_; }
    int replyFd() const { return replyFd_; }
    // Closes the command pipe.
    void finish();

    // The processor time of each of the child's threads so far.
    Times times() const;
    // The difference of two readings, thread by thread, the busiest first.
    static Times elapsed(const Times& before, const Times& after);

private:
    pid_t pid_ = -1;
    int commandFd_ = -1;
    int replyFd_ = -1;
};

// The messages on the pipes: fixed-size values and texts.
bool writeValue(int fd, const void* value, std::size_t size);
bool readValue(int fd, void* value, std::size_t size);
bool writeText(int fd, const std::string& text);
std::optional<std::string> readText(int fd);
