#pragma once

// What a name service answered about another host.

#include "kit/SocketAddress.h"

#include <cstdint>
#include <string>

namespace kit {

struct HnsHostInfo {
    std::string hostName;
    // Invalid when the server knows no address for the host.
    SocketAddress address;
    // Microseconds since the server last heard from the host; -1 when it sent no address.
    std::int64_t age = -1;
};

} // namespace kit
