/*
 * Checks listing IPv4 interfaces and turning host names and address literals into IP addresses,
 * against the local system's loopback setup.
 */
#include "kit/AddressPrinting.h"
#include "kit/HostLookup.h"
#include "kit/NetworkInterface.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace {

TEST(NetworkInterface, ListsLoopbackWithItsNetmask) {
    const std::vector<kit::NetworkInterface> list = kit::NetworkInterface::listIPv4();
    const auto loopback = std::find_if(list.begin(), list.end(), [](const kit::NetworkInterface& entry) {
        return entry.address == kit::IPAddress::loopbackIPv4();
    });
    ASSERT_NE(loopback, list.end());
    EXPECT_EQ(loopback->netmask, kit::IPAddress::parse("255.0.0.0"));
    EXPECT_FALSE(loopback->name.empty());
    for (const kit::NetworkInterface& entry : list) {
        EXPECT_TRUE(entry.address.isIPv4() && entry.netmask.isIPv4()) << entry.name;
    }
}

TEST(HostLookup, ResolvesNamesAndLiteralsOfBothFamilies) {
    const std::vector<kit::IPAddress> localhost = kit::lookupHost("localhost");
    EXPECT_NE(std::find(localhost.begin(), localhost.end(), kit::IPAddress::loopbackIPv4()), localhost.end());
    EXPECT_EQ(kit::lookupHost("127.0.0.1"), std::vector<kit::IPAddress>{kit::IPAddress::loopbackIPv4()});
    EXPECT_EQ(kit::lookupHost("::1"), std::vector<kit::IPAddress>{kit::IPAddress::loopbackIPv6()});
    EXPECT_TRUE(kit::lookupHost("").empty());
    // A name with an embedded NUL is refused as a whole rather than cut at the NUL into a valid
    // literal.
    EXPECT_TRUE(kit::lookupHost(std::string("127.0.0.1\0evil", 14)).empty());
}

} // namespace
