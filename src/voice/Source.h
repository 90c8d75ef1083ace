#pragma once

#include "kit/Event.h"
#include "kit/Ref.h"
#include "voice/Packet.h"

namespace kit::streamer {

// Where a graph's packets come from when the graph runs its own thread.
class Source : public kit::Object {
public:
    // Signalled when packets may be read; null when the source cannot be waited on.
    virtual kit::Ref<kit::Event> getEvent() = 0;
    // Fills packet with the next packet; false when none is ready.
    virtual bool readPacket(Packet& packet) = 0;
};

} // namespace kit::streamer
