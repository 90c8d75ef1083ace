#pragma once

#include "kit/Ref.h"
#include "voice/Packet.h"

namespace kit::streamer {

// Where a graph's packets end.
class Sink : public kit::Object {
public:
    virtual bool writePacket(const Packet& packet) = 0;
};

} // namespace kit::streamer
