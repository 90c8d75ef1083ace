/*
 * Wraps one POSIX UDP socket descriptor: create opens it non-blocking and close-on-exec for the
 * chosen family, and the option setters, bind and the send and receive calls all go through fd_.
 * Addresses cross into the system through SocketAddress::toSockaddr and back through fromSockaddr.
 * Each path checks that the address's family matches the socket's before any system call.
 * Interrupted calls are retried, and a failure is turned into kWouldBlock or kFailed from errno.
 */
#include "kit/Socket.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

namespace kit {

namespace {

// Reads errno, so it must run straight after the failed system call, before anything else can
// change errno.
ssize_t failureResult() {
    return errno == EAGAIN || errno == EWOULDBLOCK ? Socket::kWouldBlock : Socket::kFailed;
}

} // namespace

Ref<Socket> Socket::create(IPAddress::Family family) {
    int domain = 0;
    switch (family) {
    case IPAddress::Family::IPv4:
        domain = AF_INET;
        break;
    case IPAddress::Family::IPv6:
        domain = AF_INET6;
        break;
    // Returns null with no descriptor opened, since an invalid family has no socket domain.
    case IPAddress::Family::Invalid:
        return nullptr;
    }
    const int fd = ::socket(domain, SOCK_DGRAM | SOCK_NONBLOCK | SOCK_CLOEXEC, IPPROTO_UDP);
    if (fd < 0) {
        return nullptr;
    }
    return Ref<Socket>(new Socket(family, fd));
}

Socket::~Socket() {
    close();
}

void Socket::close() {
    if (fd_ >= 0) {
        ::close(fd_);
        // Marking the socket closed makes a second close, and the destructor after an explicit
        // close, do nothing instead of closing a number the system may have reused.
        fd_ = -1;
    }
}

bool Socket::setOption(int level, int name, int value) {
    // False on a closed socket without a system call; the value is passed as an int, as these
    // options take.
    return fd_ >= 0 && ::setsockopt(fd_, level, name, &value, sizeof value) == 0;
}

bool Socket::setBroadcast(bool enabled) {
    return setOption(SOL_SOCKET, SO_BROADCAST, enabled ? 1 : 0);
}

bool Socket::setTtl(int hops) {
    if (family_ == IPAddress::Family::IPv6) {
        return setOption(IPPROTO_IPV6, IPV6_UNICAST_HOPS, hops);
    }
    return setOption(IPPROTO_IP, IP_TTL, hops);
}

bool Socket::setSendBufferSize(int bytes) {
    return setOption(SOL_SOCKET, SO_SNDBUF, bytes);
}

bool Socket::setReceiveBufferSize(int bytes) {
    return setOption(SOL_SOCKET, SO_RCVBUF, bytes);
}

bool Socket::setV6Only(bool enabled) {
    // An IPv4 socket gets false without a system call.
    return family_ == IPAddress::Family::IPv6 && setOption(IPPROTO_IPV6, IPV6_V6ONLY, enabled ? 1 : 0);
}

bool Socket::bind(std::uint32_t port) {
    // The port is not checked here: a port above 65535 makes toSockaddr return 0, so the other
    // bind refuses it.
    return bind(SocketAddress(
        family_ == IPAddress::Family::IPv6 ? IPAddress::anyIPv6() : IPAddress::anyIPv4(), port));
}

bool Socket::bind(const SocketAddress& address) {
    sockaddr_storage storage;
    const socklen_t length = address.toSockaddr(storage);
    // A mismatched family, such as an IPv4 address on an IPv6 socket, is refused before calling
    // the system.
    if (fd_ < 0 || length == 0 || address.ip().family() != family_) {
        return false;
    }
    return ::bind(fd_, reinterpret_cast<const sockaddr*>(&storage), length) == 0;
}

SocketAddress Socket::localAddress() const {
    sockaddr_storage storage{};
    socklen_t length = sizeof storage;
    if (fd_ < 0 || ::getsockname(fd_, reinterpret_cast<sockaddr*>(&storage), &length) != 0) {
        return {};
    }
    return SocketAddress::fromSockaddr(reinterpret_cast<const sockaddr*>(&storage), length);
}

ssize_t Socket::sendTo(const SocketAddress& to, const void* data, std::size_t size) {
    sockaddr_storage storage;
    const socklen_t length = to.toSockaddr(storage);
    if (fd_ < 0 || length == 0 || to.ip().family() != family_) {
        return kFailed;
    }
    ssize_t sent;
    do {
        // MSG_NOSIGNAL keeps a failed send from raising SIGPIPE; the error comes back through
        // errno instead.
        sent = ::sendto(fd_, data, size, MSG_NOSIGNAL, reinterpret_cast<const sockaddr*>(&storage), length);
    } while (sent < 0 && errno == EINTR);
    return sent >= 0 ? sent : failureResult();
}

std::size_t Socket::sendAll(std::span<const Datagram> datagrams) {
    constexpr std::size_t kPerCall = 64;
    std::size_t sent = 0;
    while (fd_ >= 0 && sent < datagrams.size()) {
        std::array<mmsghdr, kPerCall> headers{};
        std::array<sockaddr_storage, kPerCall> addresses;
        std::array<iovec, kPerCall> parts;
        std::size_t count = 0;
        // A batch holds at most 64 datagrams and ends before the first one with an unusable
        // address. For example, with 150 datagrams where index 70 is IPv6 on an IPv4 socket, the
        // first batch sends 0 to 63 and the second sends 64 to 69. The next pass then has count 0
        // and returns 70.
        for (; count < std::min(kPerCall, datagrams.size() - sent); ++count) {
            const Datagram& datagram = datagrams[sent + count];
            const socklen_t length = datagram.to.toSockaddr(addresses[count]);
            if (length == 0 || datagram.to.ip().family() != family_) {
                break;
            }
            // The const_cast only fits the iovec field type; the send reads the bytes and does not
            // write them.
            parts[count] = {const_cast<std::uint8_t*>(datagram.bytes.data()), datagram.bytes.size()};
            headers[count].msg_hdr.msg_name = &addresses[count];
            headers[count].msg_hdr.msg_namelen = length;
            headers[count].msg_hdr.msg_iov = &parts[count];
            headers[count].msg_hdr.msg_iovlen = 1;
        }
        if (count == 0) {
            return sent;
        }
        int result;
        do {
            result = ::sendmmsg(fd_, headers.data(), static_cast<unsigned>(count), MSG_NOSIGNAL);
        } while (result < 0 && errno == EINTR);
        if (result <= 0) {
            return sent;
        }
        sent += static_cast<std::size_t>(result);
        // A partial batch ends the call, so the return value stays a prefix count and nothing
        // after a failed datagram is sent.
        if (static_cast<std::size_t>(result) < count) {
            return sent;
        }
    }
    return sent;
}

ssize_t Socket::receiveFrom(void* buffer, std::size_t capacity, SocketAddress& from) {
    if (fd_ < 0) {
        return kFailed;
    }
    sockaddr_storage storage{};
    socklen_t length;
    ssize_t received;
    do {
        // The length is reset on each try because recvfrom overwrites it with the size of the
        // source address.
        length = sizeof storage;
        received = ::recvfrom(fd_, buffer, capacity, 0, reinterpret_cast<sockaddr*>(&storage), &length);
    } while (received < 0 && errno == EINTR);
    if (received < 0) {
        return failureResult();
    }
    from = SocketAddress::fromSockaddr(reinterpret_cast<const sockaddr*>(&storage), length);
    return received;
}

} // namespace kit
