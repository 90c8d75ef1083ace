#pragma once

// The packet types carried in the low 4 bits of every switch and name-service header. Types 0 to 7 belong to
// the name service (see HnsClient); 8 and above are the switch's own and have a masked body.

#include <cstdint>

namespace kit {

enum class P2PSwitchPacketType : std::uint8_t {
    PingRequest = 8,
    PingResponse = 9,
    DataMessage = 10,
};

// The first type whose body is masked and read by the switch itself; below it, the name service's types.
constexpr std::uint8_t kFirstSwitchPacketType = 8;
// Types above this one are defined by nobody and dropped.
constexpr std::uint8_t kLastSwitchPacketType = 10;

} // namespace kit
