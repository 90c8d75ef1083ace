/*
 * Sends each packet through the streamer while it still lives, and returns false once it is gone.
 */
#include "voice/LiveVoiceStreamerSender.h"

#include "voice/LiveVoiceStreamer.h"

bool LiveVoiceStreamerSender::writePacket(const kit::streamer::Packet& packet) {
    auto streamer = streamer_.lock();
    return streamer && streamer->sendDatagram(packet);
}
