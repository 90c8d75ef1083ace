// Which interfaces a switch broadcasts on and announces: all of them, or those named in its parameters.
#include "p2p/P2PSwitchImpl.h"

#include <gtest/gtest.h>

namespace kit {
namespace {

std::vector<std::string> usableNames(const std::vector<std::string>& chosen) {
    P2PSwitchParam param;
    param.hostName = "me";
    param.port = 0;
    param.interfaceNames = chosen;
    // open is handed these three interfaces through the lambda, so the result does not depend on
    // the machine's own.
    auto interfaces = [] {
        return std::vector<NetworkInterface>{
            {"lo", IPAddress::parse("127.0.0.1"), IPAddress::parse("255.0.0.0")},
            {"eth0", IPAddress::parse("10.0.0.5"), IPAddress::parse("255.255.255.0")},
            {"wlan0", IPAddress::parse("192.168.1.7"), IPAddress::parse("255.255.255.0")},
        };
    };
    // No clock is given; the switch is closed as soon as its usable interfaces are read.
    Ref<_P2PSwitch_Impl> sw = _P2PSwitch_Impl::open(param, {nullptr, interfaces, false});
    std::vector<std::string> names;
    for (const NetworkInterface& entry : sw->_usableInterfaces())
        names.push_back(entry.name);
    sw->close();
    return names;
}

TEST(P2PSwitchInterfacesTest, NamedInterfacesLimitBroadcastsAndAnnouncements) {
    // lo is left out both by default and when named alone; a name that matches nothing, such as
    // tun9, is simply skipped.
    EXPECT_EQ(usableNames({}), (std::vector<std::string>{"eth0", "wlan0"})) << "every interface by default";
    EXPECT_EQ(usableNames({"wlan0", "tun9"}), (std::vector<std::string>{"wlan0"}));
    EXPECT_TRUE(usableNames({"lo"}).empty()) << "loopback only: nothing leaves the machine";
}

} // namespace
} // namespace kit
