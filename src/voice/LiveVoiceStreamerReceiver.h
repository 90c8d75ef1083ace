#pragma once

#include "voice/Sink.h"

class LiveVoiceStreamer;

// End of the receive graph: queues each decoded frame for the host that sent it.
class LiveVoiceStreamerReceiver : public kit::streamer::Sink {
public:
    explicit LiveVoiceStreamerReceiver(kit::WeakRef<LiveVoiceStreamer> streamer)
        : streamer_(std::move(streamer)) {}

    bool writePacket(const kit::streamer::Packet& packet) override;

private:
    kit::WeakRef<LiveVoiceStreamer> streamer_;
};
