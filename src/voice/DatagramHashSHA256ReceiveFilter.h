#pragma once

#include "voice/Filter.h"

namespace kit::streamer {

// Passes a datagram on without its tag when the tag is the SHA-256 digest of the rest; drops it otherwise.
class DatagramHashSHA256ReceiveFilter : public Filter {
public:
    PacketList filter(const Packet& packet) override;
};

} // namespace kit::streamer
