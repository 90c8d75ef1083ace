#include "kit/NetworkInterface.h"

#include <cstring>
#include <ifaddrs.h>
#include <netinet/in.h>

namespace kit {

namespace {

IPAddress ipv4Of(const sockaddr* address) {
    // The netmask's family field is not always filled in, so the bytes are taken as IPv4 without looking at
    // it.
    sockaddr_in in4;
    std::memcpy(&in4, address, sizeof in4);
    IPAddress::IPv4Bytes bytes;
    std::memcpy(bytes.data(), &in4.sin_addr, bytes.size());
    return IPAddress(bytes);
}

} // namespace

std::vector<NetworkInterface> NetworkInterface::listIPv4() {
    std::vector<NetworkInterface> list;
    ifaddrs* all = nullptr;
    if (getifaddrs(&all) != 0) {
        return list;
    }
    for (const ifaddrs* entry = all; entry; entry = entry->ifa_next) {
        if (entry->ifa_addr && entry->ifa_addr->sa_family == AF_INET && entry->ifa_netmask) {
            list.push_back({entry->ifa_name ? entry->ifa_name : "", ipv4Of(entry->ifa_addr),
                            ipv4Of(entry->ifa_netmask)});
        }
    }
    freeifaddrs(all);
    return list;
}

} // namespace kit
