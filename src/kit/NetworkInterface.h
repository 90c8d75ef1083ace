#pragma once

#include "kit/IPAddress.h"

#include <string>
#include <vector>

namespace kit {

// One IPv4 address of a network interface of this device.
struct NetworkInterface {
    std::string name; // the system's interface name, e.g. "eth0"
    IPAddress address;
    IPAddress netmask;

    // Every IPv4 address of the device with its netmask, in the system's order; empty when the system cannot
    // list them.
    static std::vector<NetworkInterface> listIPv4();
};

} // namespace kit
