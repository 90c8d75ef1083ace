/*
 * Converts between address text, SocketAddress and the system's sockaddr structures. Parsing
 * splits the text at the last colon, checks the port and reads the host as an IPv6 address in
 * brackets or as IPv4 without them. The two sockaddr conversions copy bytes through local
 * structures and change the port between host and network byte order.
 */
#include "kit/SocketAddress.h"

#include <cstring>
#include <netinet/in.h>

namespace kit {

namespace {

constexpr std::uint32_t kHighestPort = 65535;

// Decimal digits only (no sign, no spaces), at most 65535.
bool parsePort(std::string_view text, std::uint32_t& port) {
    if (text.empty()) {
        return false;
    }
    std::uint32_t value = 0;
    for (char c : text) {
        // Any non-digit, including a sign or a space, rejects the whole port.
        if (c < '0' || c > '9') {
            return false;
        }
        value = value * 10 + static_cast<std::uint32_t>(c - '0');
        // Checking after each digit keeps value small: it is at most 65535 before a step, so value
        // times 10 plus 9 cannot overflow. For "65536" the fifth digit gives 65536 and the port is
        // refused; leading zeros pass, so "080" gives 80.
        if (value > kHighestPort) {
            return false;
        }
    }
    port = value;
    return true;
}

} // namespace

SocketAddress SocketAddress::parse(std::string_view text) {
    // The last colon is the port separator, because an IPv6 host holds colons of its own. In
    // "[::1]:80" it is at index 5, leaving the host "[::1]" and the port "80".
    const std::size_t colon = text.rfind(':');
    if (colon == std::string_view::npos) {
        return {};
    }
    std::uint32_t port = 0;
    if (!parsePort(text.substr(colon + 1), port)) {
        return {};
    }
    const std::string_view host = text.substr(0, colon);
    IPAddress ip;
    if (host.size() >= 2 && host.front() == '[' && host.back() == ']') {
        ip = IPAddress::parse(host.substr(1, host.size() - 2));
        if (!ip.isIPv6()) {
            return {};
        }
    } else {
        // Text without brackets is only tried as IPv4.
        ip = IPAddress::parseIPv4(host);
    }
    if (!ip.isValid()) {
        return {};
    }
    return SocketAddress(ip, port);
}

SocketAddress SocketAddress::fromSockaddr(const sockaddr* address, socklen_t length) {
    if (!address) {
        return {};
    }
    if (address->sa_family == AF_INET && length >= static_cast<socklen_t>(sizeof(sockaddr_in))) {
        sockaddr_in in4;
        // The bytes are copied into a local sockaddr_in instead of read through a cast pointer, so
        // the source's alignment does not matter.
        std::memcpy(&in4, address, sizeof in4);
        IPAddress::IPv4Bytes bytes;
        std::memcpy(bytes.data(), &in4.sin_addr, bytes.size());
        return SocketAddress(IPAddress(bytes), ntohs(in4.sin_port));
    }
    if (address->sa_family == AF_INET6 && length >= static_cast<socklen_t>(sizeof(sockaddr_in6))) {
        sockaddr_in6 in6;
        std::memcpy(&in6, address, sizeof in6);
        IPAddress::IPv6Bytes bytes;
        std::memcpy(bytes.data(), &in6.sin6_addr, bytes.size());
        return SocketAddress(IPAddress(bytes), ntohs(in6.sin6_port));
    }
    return {};
}

std::string SocketAddress::toString() const {
    if (ip_.isIPv4()) {
        return ip_.toString() + ":" + std::to_string(port_);
    }
    if (ip_.isIPv6()) {
        return "[" + ip_.toString() + "]:" + std::to_string(port_);
    }
    return {};
}

socklen_t SocketAddress::toSockaddr(sockaddr_storage& storage) const {
    // Zeroing first leaves every byte the chosen structure does not set at zero.
    std::memset(&storage, 0, sizeof storage);
    // This check is needed because the cast to 16 bits below would wrap, turning 65536 into port
    // 0.
    if (port_ > kHighestPort) {
        return 0;
    }
    if (ip_.isIPv4()) {
        sockaddr_in in4{};
        in4.sin_family = AF_INET;
        in4.sin_port = htons(static_cast<std::uint16_t>(port_));
        std::memcpy(&in4.sin_addr, ip_.bytes(), 4);
        std::memcpy(&storage, &in4, sizeof in4);
        return sizeof in4;
    }
    if (ip_.isIPv6()) {
        sockaddr_in6 in6{};
        in6.sin6_family = AF_INET6;
        in6.sin6_port = htons(static_cast<std::uint16_t>(port_));
        std::memcpy(&in6.sin6_addr, ip_.bytes(), 16);
        std::memcpy(&storage, &in6, sizeof in6);
        return sizeof in6;
    }
    return 0;
}

} // namespace kit
