#pragma once

#include "kit/Ref.h"

#include <cstddef>
#include <cstdint>

struct OpusDecoder;

namespace kit {

// An Opus decoder: one Opus packet in, its samples out. One thread at a time.
class AudioDecoder : public Referable {
public:
    // Null, with a log line, when libopus refuses the parameters.
    static Ref<AudioDecoder> create(std::uint32_t samplesPerSecond, std::uint32_t channelsCount);
    ~AudioDecoder() override;

    // Decodes one packet into samples, which has room for maxSamples samples per channel. Returns the number
    // of samples per channel, or 0 or less for an empty packet, one that does not fit, or a damaged one.
    int decode(const std::uint8_t* packet, std::size_t size, std::int16_t* samples, std::size_t maxSamples);

    std::uint32_t samplesPerSecond() const { return samplesPerSecond_; }
    std::uint32_t channelsCount() const { return channelsCount_; }

private:
    AudioDecoder(OpusDecoder* decoder, std::uint32_t samplesPerSecond, std::uint32_t channelsCount)
        : decoder_(decoder), samplesPerSecond_(samplesPerSecond), channelsCount_(channelsCount) {}

    OpusDecoder* decoder_;
    std::uint32_t samplesPerSecond_;
    std::uint32_t channelsCount_;
};

} // namespace kit
