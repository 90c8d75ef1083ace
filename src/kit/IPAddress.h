#pragma once

#include <array>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kit {

// An IPv4 or IPv6 address, or invalid. Bytes are kept in network order.
class IPAddress {
public:
    enum class Family : std::uint8_t { Invalid, IPv4, IPv6 };
    using IPv4Bytes = std::array<std::uint8_t, 4>;
    using IPv6Bytes = std::array<std::uint8_t, 16>;

    IPAddress() = default;
    explicit IPAddress(const IPv4Bytes& bytes);
    explicit IPAddress(const IPv6Bytes& bytes);
    // An IPv4 address from its 32-bit value in host order (0x7F000001 is 127.0.0.1).
    static IPAddress fromIPv4Value(std::uint32_t value);

    static IPAddress anyIPv4() { return IPAddress(IPv4Bytes{}); }
    static IPAddress anyIPv6() { return IPAddress(IPv6Bytes{}); }
    static IPAddress loopbackIPv4() { return fromIPv4Value(0x7F000001); }
    static IPAddress loopbackIPv6();

    // Dotted-decimal IPv4 or IPv6 text without brackets; the whole text must be the address. Invalid
    // otherwise.
    static IPAddress parse(std::string_view text);
    // Only a dotted-decimal IPv4 address.
    static IPAddress parseIPv4(std::string_view text);

    Family family() const { return family_; }
    bool isValid() const { return family_ != Family::Invalid; }
    bool isIPv4() const { return family_ == Family::IPv4; }
    bool isIPv6() const { return family_ == Family::IPv6; }

    // The IPv4 value in host order; 0 for other families.
    std::uint32_t ipv4Value() const;
    // 4 bytes for IPv4, 16 for IPv6, none when invalid.
    const std::uint8_t* bytes() const { return bytes_.data(); }
    std::size_t byteCount() const;

    // Dotted decimal, or the shortest IPv6 text; empty when invalid.
    std::string toString() const;
    // Dotted decimal, or IPv6 as eight groups of four lower-case hexadecimal digits joined by ":", with
    // leading zeros and without shortening (the form that names name-service clients); empty when invalid.
    std::string toFullString() const;

    friend bool operator==(const IPAddress&, const IPAddress&) = default;
    friend std::strong_ordering operator<=>(const IPAddress&, const IPAddress&) = default;

    std::size_t hash() const;

private:
    Family family_ = Family::Invalid;
    // IPv4 uses the first four bytes; the rest stay zero so that comparison and hashing can use all of them.
    IPv6Bytes bytes_{};
};

} // namespace kit

template <> struct std::hash<kit::IPAddress> {
    std::size_t operator()(const kit::IPAddress& address) const noexcept { return address.hash(); }
};
