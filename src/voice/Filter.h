#pragma once

#include "kit/Ref.h"
#include "voice/Packet.h"

namespace kit::streamer {

// One step of a graph: turns one packet into none, one or several. Refusals (wrong format, damaged data) are
// simply no output.
class Filter : public kit::Object {
public:
    virtual PacketList filter(const Packet& packet) = 0;
};

} // namespace kit::streamer
