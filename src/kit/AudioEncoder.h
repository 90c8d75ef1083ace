#pragma once

#include "kit/Ref.h"

#include <cstddef>
#include <cstdint>
#include <vector>

struct OpusEncoder;

namespace kit {

// An Opus encoder: one frame of 2.5, 5, 10, 20, 40 or 60 ms in, one Opus packet out. One thread at a time.
class AudioEncoder : public Referable {
public:
    enum class Application { VoIP, Audio, LowDelay };

    // Packets never exceed maxPacketBytes (Opus lowers the quality of a frame to fit). Null, with a log line,
    // when libopus refuses the parameters.
    static Ref<AudioEncoder> create(std::uint32_t samplesPerSecond, std::uint32_t channelsCount,
                                    std::uint32_t bitsPerSecond, Application application,
                                    std::size_t maxPacketBytes);
    ~AudioEncoder() override;

    // samplesCount counts every sample of every channel (interleaved). Empty when the frame has a length Opus
    // does not take or encoding fails.
    std::vector<std::uint8_t> encode(const std::int16_t* samples, std::size_t samplesCount);

    std::uint32_t samplesPerSecond() const { return samplesPerSecond_; }
    std::uint32_t channelsCount() const { return channelsCount_; }

private:
    AudioEncoder(OpusEncoder* encoder, std::uint32_t samplesPerSecond, std::uint32_t channelsCount,
                 std::size_t maxPacketBytes)
        : encoder_(encoder), samplesPerSecond_(samplesPerSecond), channelsCount_(channelsCount),
          maxPacketBytes_(maxPacketBytes) {}

    OpusEncoder* encoder_;
    std::uint32_t samplesPerSecond_;
    std::uint32_t channelsCount_;
    std::size_t maxPacketBytes_;
};

} // namespace kit
