#pragma once

#include "kit/IPAddress.h"

#include <compare>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <sys/socket.h>

namespace kit {

// An IP address and a UDP port. Its address text is a dotted-decimal IPv4 address, ":" and the decimal port
// ("192.168.1.20:15000"), or an IPv6 address in square brackets, ":" and the port ("[2001:db8::1]:15000").
class SocketAddress {
public:
    SocketAddress() = default;
    SocketAddress(const IPAddress& ip, std::uint32_t port) : ip_(ip), port_(port) {}

    // The whole text must be an address text with a port of 0 to 65535; invalid otherwise.
    static SocketAddress parse(std::string_view text);
    // Invalid for families other than IPv4 and IPv6, or when length is too short for the family.
    static SocketAddress fromSockaddr(const sockaddr* address, socklen_t length);

    bool isValid() const { return ip_.isValid(); }
    const IPAddress& ip() const { return ip_; }
    std::uint32_t port() const { return port_; }
    void setPort(std::uint32_t port) { port_ = port; }

    // The address text; empty when invalid.
    std::string toString() const;
    // Fills storage for the system's socket calls and returns the length used; 0 when the address is invalid
    // or the port is above 65535.
    socklen_t toSockaddr(sockaddr_storage& storage) const;

    friend bool operator==(const SocketAddress&, const SocketAddress&) = default;
    friend std::strong_ordering operator<=>(const SocketAddress&, const SocketAddress&) = default;

    std::size_t hash() const { return ip_.hash() * 31 + port_; }

private:
    IPAddress ip_;
    std::uint32_t port_ = 0;
};

} // namespace kit

template <> struct std::hash<kit::SocketAddress> {
    std::size_t operator()(const kit::SocketAddress& address) const noexcept { return address.hash(); }
};
