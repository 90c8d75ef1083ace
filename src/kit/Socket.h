#pragma once

#include "kit/IPAddress.h"
#include "kit/Ref.h"
#include "kit/SocketAddress.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <sys/types.h>

namespace kit {

// A non-blocking UDP socket over IPv4 or IPv6. Sends and receives never wait; SocketEvent waits for input.
class Socket : public Referable {
public:
    // Results of sendTo and receiveFrom other than a byte count.
    static constexpr ssize_t kFailed = -1;
    static constexpr ssize_t kWouldBlock = -2;

    // A new non-blocking UDP socket of the family (IPv4 or IPv6); null when the system refuses one.
    static Ref<Socket> create(IPAddress::Family family);

    ~Socket() override;

    IPAddress::Family family() const { return family_; }
    bool isOpen() const { return fd_ >= 0; }
    int fd() const { return fd_; }
    // Closes the socket. Its owner first stops the threads that send or receive on it: a close racing with a
    // receive could hand the descriptor number to another file.
    void close();

    bool setBroadcast(bool enabled);
    bool setTtl(int hops);
    bool setSendBufferSize(int bytes);
    bool setReceiveBufferSize(int bytes);
    // IPv6 sockets only: true keeps IPv4-mapped traffic off the socket.
    bool setV6Only(bool enabled);

    // Binds to the family's wildcard address and port (0: any free port).
    bool bind(std::uint32_t port);
    // Binds to the given address, which must be of the socket's family.
    bool bind(const SocketAddress& address);
    // The bound address and port; invalid when unbound or closed.
    SocketAddress localAddress() const;
    std::uint32_t localPort() const { return localAddress().port(); }

    // Sends one datagram. Bytes sent, kWouldBlock when the send buffer is full, kFailed otherwise (also for
    // an address of the other family).
    ssize_t sendTo(const SocketAddress& to, const void* data, std::size_t size);
    struct Datagram {
        SocketAddress to;
        std::span<const std::uint8_t> bytes;
    };
    // Sends the datagrams in order, many to a system call. Returns how many were sent from the front: all of
    // them, or fewer when the one after them could not be sent (a full send buffer, an address of the other
    // family, a failure).
    std::size_t sendAll(std::span<const Datagram> datagrams);
    // Receives one datagram of at most capacity bytes (a longer one arrives cut) and its source address.
    // Bytes received, kWouldBlock when nothing is waiting, kFailed otherwise.
    ssize_t receiveFrom(void* buffer, std::size_t capacity, SocketAddress& from);

private:
    Socket(IPAddress::Family family, int fd) : family_(family), fd_(fd) {}
    bool setOption(int level, int name, int value);

    IPAddress::Family family_;
    int fd_;
};

} // namespace kit
