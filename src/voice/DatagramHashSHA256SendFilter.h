#pragma once

#include "voice/Filter.h"

#include <cstddef>

namespace kit::streamer {

// Puts the SHA-256 digest of a datagram's body in front of it, so that damaged datagrams can be told apart.
class DatagramHashSHA256SendFilter : public Filter {
public:
    static constexpr std::size_t kTagBytes = 32;

    PacketList filter(const Packet& packet) override;
};

} // namespace kit::streamer
