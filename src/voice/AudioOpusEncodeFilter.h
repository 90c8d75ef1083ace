#pragma once

#include "kit/AudioEncoder.h"
#include "voice/Filter.h"

namespace kit::streamer {

// AudioPcm16 frames in the encoder's rate and channel count become one AudioOpus packet each.
class AudioOpusEncodeFilter : public Filter {
public:
    explicit AudioOpusEncodeFilter(kit::Ref<kit::AudioEncoder> encoder) : encoder_(std::move(encoder)) {}

    PacketList filter(const Packet& packet) override;

private:
    kit::Ref<kit::AudioEncoder> encoder_;
};

} // namespace kit::streamer
