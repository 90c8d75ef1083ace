#include "kit/SocketEvent.h"

#include "kit/Clock.h"
#include "kit/Thread.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <poll.h>

namespace kit {

bool SocketEvent::add(const Ref<Socket>& socket) {
    if (!socket || !socket->isOpen()) {
        return false;
    }
    sockets_.push_back(socket);
    return true;
}

SocketEvent::Result SocketEvent::wait(std::int64_t timeoutMillis) {
    readable_.assign(sockets_.size(), false);
    if (sockets_.empty()) {
        return Result::Failed;
    }
    Thread* thread = Thread::current();
    if (thread && thread->stopRequested()) {
        return Result::Stopped;
    }

    std::vector<pollfd> fds;
    fds.reserve(sockets_.size() + 1);
    for (const Ref<Socket>& socket : sockets_) {
        fds.push_back({socket->fd(), POLLIN, 0});
    }
    if (thread) {
        // Readable once a stop is requested; a negative fd is skipped by poll.
        fds.push_back({thread->stopFd(), POLLIN, 0});
    }

    // Beyond about a century a time-out is as good as none; the cap keeps the arithmetic in range.
    constexpr std::int64_t kLongestMillis = std::int64_t{100} * 365 * 24 * 3600 * 1000;
    timeoutMillis = std::min(timeoutMillis, kLongestMillis);
    const std::int64_t deadline = timeoutMillis < 0 ? 0 : steadyMicros() + timeoutMillis * 1000;
    for (;;) {
        int waitMillis = -1;
        if (timeoutMillis >= 0) {
            const std::int64_t left = (deadline - steadyMicros() + 999) / 1000;
            waitMillis = left <= 0 ? 0 : static_cast<int>(std::min<std::int64_t>(left, INT_MAX));
        }
        const int ready = ::poll(fds.data(), fds.size(), waitMillis);
        if (ready < 0) {
            if (errno == EINTR) {
                continue;
            }
            return Result::Failed;
        }
        if (ready == 0) {
            return Result::TimedOut;
        }
        if (thread && (fds.back().revents || thread->stopRequested())) {
            return Result::Stopped;
        }
        bool any = false;
        for (std::size_t i = 0; i < sockets_.size(); ++i) {
            // An error or hang-up is reported as readable: the receive that follows collects it.
            readable_[i] = fds[i].revents & (POLLIN | POLLERR | POLLHUP);
            any = any || readable_[i];
        }
        if (any) {
            return Result::Readable;
        }
        if (std::any_of(fds.begin(), fds.end(), [](const pollfd& fd) { return fd.revents & POLLNVAL; })) {
            return Result::Failed;
        }
    }
}

} // namespace kit
