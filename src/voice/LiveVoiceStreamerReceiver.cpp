/*
 * Forwards each decoded frame from the receive graph to the streamer's queueSamples, and returns
 * false once the streamer is gone.
 */
#include "voice/LiveVoiceStreamerReceiver.h"

#include "voice/LiveVoiceStreamer.h"

bool LiveVoiceStreamerReceiver::writePacket(const kit::streamer::Packet& packet) {
    auto streamer = streamer_.lock();
    if (!streamer) {
        return false;
    }
    streamer->queueSamples(packet);
    return true;
}
