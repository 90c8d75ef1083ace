/*
 * Checks kit::SocketAddress and kit::IPAddress: round trips through text and the canonical printed
 * form, rejection of any text that is not one whole address, the padded IPv6 form and the IPv4
 * numeric value, equality, hashing and ordering for standard containers, and conversion to and
 * from sockaddr with its length and port limits.
 */
#include "kit/AddressPrinting.h"
#include "kit/IPAddress.h"
#include "kit/SocketAddress.h"

#include <gtest/gtest.h>
#include <map>
#include <netinet/in.h>
#include <string>
#include <unordered_set>

namespace {

using namespace std::string_literals;

TEST(SocketAddress, AddressTextsRoundTrip) {
    // Each text is already in printed form, so parse followed by toString must return it
    // unchanged, including the bracketed IPv4-mapped form.
    for (const char* text :
         {"192.168.1.20:15000", "0.0.0.0:0", "255.255.255.255:65535", "[::1]:15000", "[2001:db8::1]:80",
          "[fe80::fc:ff:fe00:1]:12000", "[::ffff:1.2.3.4]:5", "[::]:1"}) {
        SCOPED_TRACE(text);
        const kit::SocketAddress address = kit::SocketAddress::parse(text);
        ASSERT_TRUE(address.isValid());
        EXPECT_EQ(address.toString(), text);
    }
    // Upper-case hex, written-out zero groups and a port with a leading zero are accepted, but
    // printed lower-case, compressed, and without the leading zero.
    const kit::SocketAddress v6 = kit::SocketAddress::parse("[2001:DB8:0:0:0:0:0:1]:0080");
    EXPECT_EQ(v6.toString(), "[2001:db8::1]:80");
    EXPECT_EQ(v6.port(), 80u);
}

TEST(SocketAddress, RejectsAnythingButAWholeAddressText) {
    for (const std::string& text : {""s,
                                    "1.2.3.4"s,
                                    "1.2.3.4:"s,
                                    ":80"s,
                                    "1.2.3.4:65536"s,
                                    "1.2.3.4:99999999999999999999"s,
                                    "1.2.3.4:-1"s,
                                    "1.2.3.4:+80"s,
                                    "1.2.3.4: 80"s,
                                    " 1.2.3.4:80"s,
                                    "1.2.3.4:80 "s,
                                    "1.2.3.4:8a"s,
                                    "1.2.3:80"s,
                                    "1.2.3.4.5:80"s,
                                    "256.1.1.1:80"s,
                                    "01.2.3.4:80"s,
                                    "1.2.3.4\0x:80"s,
                                    "host.example:80"s,
                                    "::1:80"s,
                                    "[::1]80"s,
                                    "[::1]:"s,
                                    "[::1:80"s,
                                    "::1]:80"s,
                                    "[1.2.3.4]:80"s,
                                    "[fe80::1%eth0]:80"s,
                                    "[]:80"s,
                                    "[[::1]]:80"s,
                                    "[::1]:80:80"s}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(kit::SocketAddress::parse(text).isValid());
    }
}

TEST(IPAddress, FullIPv6FormKeepsEveryGroup) {
    // Each of the eight groups is padded to four hex digits. An IPv4 address prints as usual, and
    // a default IPAddress prints as empty.
    EXPECT_EQ(kit::IPAddress::parse("2001:db8::1").toFullString(), "2001:0db8:0000:0000:0000:0000:0000:0001");
    EXPECT_EQ(kit::IPAddress::parse("FE80::ABCD").toFullString(), "fe80:0000:0000:0000:0000:0000:0000:abcd");
    EXPECT_EQ(kit::IPAddress::parse("10.0.0.7").toFullString(), "10.0.0.7");
    EXPECT_EQ(kit::IPAddress().toFullString(), "");
    EXPECT_FALSE(kit::IPAddress::parseIPv4("::1").isValid());
    // The first octet is the highest byte: 192, 168, 176, 10 give C0, A8, B0, 0A.
    EXPECT_EQ(kit::IPAddress::parse("192.168.176.10").ipv4Value(), 0xC0A8B00Au);
}

TEST(SocketAddress, ComparesAndHashesForMaps) {
    const kit::SocketAddress a = kit::SocketAddress::parse("10.0.0.1:15000");
    const kit::SocketAddress samePortOtherIp = kit::SocketAddress::parse("10.0.0.2:15000");
    const kit::SocketAddress sameIpOtherPort = kit::SocketAddress::parse("10.0.0.1:15001");
    const kit::SocketAddress v6 =
        kit::SocketAddress::parse("[::a00:1]:15000"); // same bytes as 10.0.0.1, other family
    EXPECT_EQ(a, kit::SocketAddress::parse("10.0.0.1:15000"));
    EXPECT_NE(a, samePortOtherIp);
    EXPECT_NE(a, sameIpOtherPort);
    // The family is part of equality, so identical bytes in another family do not compare equal.
    EXPECT_NE(a, v6);
    EXPECT_EQ(a.hash(), kit::SocketAddress::parse("10.0.0.1:15000").hash());

    // a appears twice, so four distinct addresses remain.
    std::unordered_set<kit::SocketAddress> set = {a, samePortOtherIp, sameIpOtherPort, v6, a};
    EXPECT_EQ(set.size(), 4u);
    std::map<kit::SocketAddress, int> map = {{samePortOtherIp, 2}, {a, 1}, {sameIpOtherPort, 3}};
    // a comes first, below both the other port and the other IP.
    EXPECT_EQ(map.begin()->first, a);
}

TEST(SocketAddress, ConvertsToAndFromSockaddr) {
    for (const char* text : {"127.0.0.1:15000", "[2001:db8::7]:12000"}) {
        SCOPED_TRACE(text);
        const kit::SocketAddress address = kit::SocketAddress::parse(text);
        sockaddr_storage storage;
        const socklen_t length = address.toSockaddr(storage);
        ASSERT_GT(length, 0u);
        EXPECT_EQ(kit::SocketAddress::fromSockaddr(reinterpret_cast<const sockaddr*>(&storage), length),
                  address);
        // One byte too short must be refused, so fromSockaddr checks the length it is given.
        EXPECT_FALSE(kit::SocketAddress::fromSockaddr(reinterpret_cast<const sockaddr*>(&storage), length - 1)
                         .isValid());
    }
    sockaddr_storage storage;
    // 70000 fits the port argument but not a 16-bit socket port, so the conversion returns length
    // 0 rather than truncating.
    EXPECT_EQ(kit::SocketAddress(kit::IPAddress::loopbackIPv4(), 70000).toSockaddr(storage), 0u)
        << "a port above 65535 has no socket address";
    EXPECT_EQ(kit::SocketAddress().toSockaddr(storage), 0u);
}

} // namespace
