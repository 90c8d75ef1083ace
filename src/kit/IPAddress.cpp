/*
 * Builds, parses and prints IP addresses held as a family tag plus sixteen network-order bytes.
 * Parsing and printing go through inet_pton and inet_ntop, except for the unshortened IPv6 form,
 * which is formatted by hand.
 */
#include "kit/IPAddress.h"

#include <algorithm>
#include <arpa/inet.h>
#include <cstdio>
#include <functional>
#include <netinet/in.h>

namespace kit {

namespace {

// inet_pton reads up to a NUL, so text with an embedded NUL would parse by its head alone.
bool toCString(std::string_view text, std::string& out) {
    if (text.find('\0') != std::string_view::npos) {
        return false;
    }
    out.assign(text);
    return true;
}

} // namespace

IPAddress::IPAddress(const IPv4Bytes& bytes) : family_(Family::IPv4) {
    std::copy(bytes.begin(), bytes.end(), bytes_.begin());
}

IPAddress::IPAddress(const IPv6Bytes& bytes) : family_(Family::IPv6), bytes_(bytes) {}

IPAddress IPAddress::fromIPv4Value(std::uint32_t value) {
    // The most significant byte goes first, so 0x7F000001 becomes 127, 0, 0, 1.
    return IPAddress(IPv4Bytes{static_cast<std::uint8_t>(value >> 24), static_cast<std::uint8_t>(value >> 16),
                               static_cast<std::uint8_t>(value >> 8), static_cast<std::uint8_t>(value)});
}

IPAddress IPAddress::loopbackIPv6() {
    IPv6Bytes bytes{};
    bytes[15] = 1;
    return IPAddress(bytes);
}

IPAddress IPAddress::parseIPv4(std::string_view text) {
    std::string cText;
    IPv4Bytes bytes{};
    // inet_pton returns 1 only when the whole text is one address, so any trailing characters make
    // the result invalid.
    if (!toCString(text, cText) || inet_pton(AF_INET, cText.c_str(), bytes.data()) != 1) {
        return {};
    }
    return IPAddress(bytes);
}

IPAddress IPAddress::parse(std::string_view text) {
    if (text.find(':') == std::string_view::npos) {
        return parseIPv4(text);
    }
    std::string cText;
    IPv6Bytes bytes{};
    if (!toCString(text, cText) || inet_pton(AF_INET6, cText.c_str(), bytes.data()) != 1) {
        return {};
    }
    return IPAddress(bytes);
}

std::uint32_t IPAddress::ipv4Value() const {
    if (!isIPv4()) {
        return 0;
    }
    return std::uint32_t{bytes_[0]} << 24 | std::uint32_t{bytes_[1]} << 16 | std::uint32_t{bytes_[2]} << 8 |
           bytes_[3];
}

std::size_t IPAddress::byteCount() const {
    switch (family_) {
    case Family::IPv4:
        return 4;
    case Family::IPv6:
        return 16;
    case Family::Invalid:
        break;
    }
    return 0;
}

std::string IPAddress::toString() const {
    char text[INET6_ADDRSTRLEN] = {};
    // inet_ntop reads 4 bytes for AF_INET and 16 for AF_INET6, both from the start of the same
    // array.
    if (!isValid() || !inet_ntop(isIPv4() ? AF_INET : AF_INET6, bytes_.data(), text, sizeof text)) {
        return {};
    }
    return text;
}

std::string IPAddress::toFullString() const {
    if (!isIPv6()) {
        return toString();
    }
    // Eight groups of four digits plus seven colons need 39 characters, and the terminating NUL
    // makes 40.
    char text[8 * 5] = {};
    char* at = text;
    for (int group = 0; group < 8; ++group) {
        // For example, ::1 prints as 0000:0000:0000:0000:0000:0000:0000:0001.
        at += std::snprintf(at, text + sizeof text - at, group ? ":%02x%02x" : "%02x%02x", bytes_[2 * group],
                            bytes_[2 * group + 1]);
    }
    return text;
}

std::size_t IPAddress::hash() const {
    // FNV-1a over the family and the bytes: cheap, and spreads addresses that differ in one byte.
    std::uint64_t value = 1469598103934665603ull ^ static_cast<std::uint8_t>(family_);
    // All sixteen bytes are hashed, IPv4 padding included, which matches the defaulted == that
    // also compares every byte.
    for (std::uint8_t byte : bytes_) {
        value = (value ^ byte) * 1099511628211ull;
    }
    return static_cast<std::size_t>(value);
}

} // namespace kit
