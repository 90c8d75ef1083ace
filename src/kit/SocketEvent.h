#pragma once

#include "kit/Ref.h"
#include "kit/Socket.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace kit {

// Waits until one of several sockets has a datagram to read. A wait on a kit thread also ends as soon as that
// thread is asked to stop, so a receive loop never outlives its owner's close.
class SocketEvent {
public:
    enum class Result { Readable, TimedOut, Stopped, Failed };

    // False (and nothing added) when the socket is null or closed.
    bool add(const Ref<Socket>& socket);
    std::size_t size() const { return sockets_.size(); }

    // Waits at most timeoutMillis (< 0: without a limit). Readable when at least one socket is (see
    // isReadable), Stopped when the calling kit thread was asked to stop, Failed when there is nothing to
    // wait on or the system wait fails.
    Result wait(std::int64_t timeoutMillis = -1);
    // Whether the socket added at index was readable at the end of the last wait.
    bool isReadable(std::size_t index) const { return index < readable_.size() && readable_[index]; }

private:
    std::vector<Ref<Socket>> sockets_;
    std::vector<bool> readable_;
};

} // namespace kit
