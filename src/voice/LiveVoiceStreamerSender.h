#pragma once

#include "voice/Sink.h"

class LiveVoiceStreamer;

// End of the send graph: hands each voice datagram to the streamer, which sends it to every host.
class LiveVoiceStreamerSender : public kit::streamer::Sink {
public:
    explicit LiveVoiceStreamerSender(kit::WeakRef<LiveVoiceStreamer> streamer)
        : streamer_(std::move(streamer)) {}

    bool writePacket(const kit::streamer::Packet& packet) override;

private:
    kit::WeakRef<LiveVoiceStreamer> streamer_;
};
