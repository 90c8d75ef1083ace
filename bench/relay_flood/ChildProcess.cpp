#include "ChildProcess.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <numeric>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// A longer text is refused before any byte is written, and a read length above it fails, so a
// 300-byte name fails writeText outright.
constexpr std::uint32_t kLongestText = 256;
// Past the standard streams; the children are forked before the bench opens more than a few pipes.
constexpr int kFirstPipeFd = 3;
// Descriptors at or above this bound stay open in the child.
constexpr int kFdLimit = 256;

} // namespace

ChildProcess::ChildProcess(const Body& body) {
    int command[2];
    int reply[2];
    // When either pipe fails, pid_ and both descriptors stay -1, so the destructor does nothing.
    if (pipe(command) != 0)
        return;
    if (pipe(reply) != 0) {
        close(command[0]);
        close(command[1]);
        return;
    }
    // When fork fails, pid_ is -1 and the parent branch still runs; the destructor then skips
    // waitpid.
    pid_ = fork();
    if (pid_ == 0) {
        // Only its own pipe ends: a child that held another child's command pipe would keep that one from
        // ever seeing it close.
        for (int fd = kFirstPipeFd; fd < kFdLimit; ++fd)
            if (fd != command[0] && fd != reply[1])
                close(fd);
        // The body's result becomes the exit status, and the child never returns into the parent's
        // code after the constructor.
        std::exit(body(command[0], reply[1]));
    }
    // The parent drops the child's ends: only then does the child see end of file once finish()
    // closes the writer, and the parent see it once the child exits.
    close(command[0]);
    close(reply[1]);
    commandFd_ = command[1];
    replyFd_ = reply[0];
}

ChildProcess::~ChildProcess() {
    // Closing the reply end before waiting means a child still writing gets an error instead of
    // blocking on a full pipe while waitpid waits for it.
    finish();
    if (replyFd_ >= 0)
        close(replyFd_);
    if (pid_ > 0)
        waitpid(pid_, nullptr, 0);
}

void ChildProcess::finish() {
    if (commandFd_ >= 0)
        close(commandFd_);
    // A second call finds -1 and does nothing, so an explicit finish() before destruction is
    // harmless.
    commandFd_ = -1;
}

double ChildProcess::Times::cpuMillis() const {
    return std::accumulate(threads.begin(), threads.end(), 0.0,
                           [](double sum, const ThreadTime& thread) { return sum + thread.cpuMillis; });
}

ChildProcess::Times ChildProcess::times() const {
    Times times;
    // directory_iterator throws filesystem_error when the directory is gone, for instance after
    // the child has been reaped.
    const std::string task = "/proc/" + std::to_string(pid_) + "/task/";
    for (const auto& entry : std::filesystem::directory_iterator(task)) {
        const std::string path = entry.path().string();
        ThreadTime thread;
        // Extraction stops at whitespace, so only the first word of a thread name is kept.
        std::ifstream(path + "/comm") >> thread.name;
        // The first field is the nanoseconds the thread has run.
        double nanos = 0;
        std::ifstream(path + "/schedstat") >> nanos;
        // The id keeps same-named threads apart, as in "lobby-main/4121".
        thread.name += "/" + entry.path().filename().string();
        // For example, 2,500,000 ns becomes 2.5 ms.
        thread.cpuMillis = nanos / 1e6;
        times.threads.push_back(thread);
    }
    return times;
}

ChildProcess::Times ChildProcess::elapsed(const Times& before, const Times& after) {
    std::map<std::string, double> start;
    for (const ThreadTime& thread : before.threads)
        start[thread.name] = thread.cpuMillis;
    Times difference;
    for (ThreadTime thread : after.threads) {
        // A thread absent from the first reading counts from zero, and one gone by the second
        // reading is dropped.
        thread.cpuMillis -= start.count(thread.name) ? start[thread.name] : 0;
        difference.threads.push_back(thread);
    }
    std::sort(difference.threads.begin(), difference.threads.end(),
              [](const ThreadTime& a, const ThreadTime& b) { return a.cpuMillis > b.cpuMillis; });
    return difference;
}

bool writeValue(int fd, const void* value, std::size_t size) {
    // A short write counts as failure and is not retried.
    return write(fd, value, size) == static_cast<ssize_t>(size);
}

bool readValue(int fd, void* value, std::size_t size) {
    return read(fd, value, size) == static_cast<ssize_t>(size);
}

bool writeText(int fd, const std::string& text) {
    const auto size = static_cast<std::uint32_t>(text.size());
    // The length goes first, in host byte order, which both ends of a pipe share.
    return size <= kLongestText && writeValue(fd, &size, sizeof size) && writeValue(fd, text.data(), size);
}

std::optional<std::string> readText(int fd) {
    std::uint32_t size = 0;
    // The length is checked before allocating, so a bad prefix never allocates more than
    // kLongestText bytes.
    if (!readValue(fd, &size, sizeof size) || size > kLongestText)
        return std::nullopt;
    std::string text(size, '\0');
    if (!readValue(fd, text.data(), size))
        return std::nullopt;
    return text;
}
