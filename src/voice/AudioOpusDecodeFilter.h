#pragma once

#include "kit/AudioDecoder.h"
#include "voice/Filter.h"

#include <cstdint>

namespace kit::streamer {

// Opus packets (AudioOpus in the decoder's rate and channel count, or any Raw packet) become AudioPcm16
// packets.
class AudioOpusDecodeFilter : public Filter {
public:
    // maxSamplesPerPacket: the longest frame decoded, in samples.
    AudioOpusDecodeFilter(kit::Ref<kit::AudioDecoder> decoder, std::uint32_t maxSamplesPerPacket)
        : decoder_(std::move(decoder)), maxSamplesPerPacket_(maxSamplesPerPacket) {}

    PacketList filter(const Packet& packet) override;

private:
    kit::Ref<kit::AudioDecoder> decoder_;
    std::uint32_t maxSamplesPerPacket_;
};

} // namespace kit::streamer
