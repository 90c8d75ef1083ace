#pragma once

#include "kit/AudioDevice.h"

#include <mutex>
#include <vector>

namespace kit {

// A sound device in memory. Its owner hands it captured samples and asks it for played ones, so audio moves
// on the owner's clock instead of a sound card's: tests drive it step by step, the WAV-file device in real
// time.
class MemoryAudioDevice : public AudioDevice {
public:
    static Ref<MemoryAudioDevice> create();

    Ref<AudioStream> openCapture(std::uint32_t samplesPerSecond, std::uint32_t samplesPerFrame,
                                 CaptureCallback onCapture) override;
    Ref<AudioStream> openPlayback(std::uint32_t samplesPerSecond, std::uint32_t samplesPerFrame,
                                  PlaybackCallback onPlay) override;

    // Hands the samples, in one call, to every started capture stream; returns how many took them (0: none
    // was started).
    std::size_t capture(const std::int16_t* samples, std::size_t count);
    // Asks every started playback stream for count samples and returns their sum, clamped to 16 bits; silence
    // when no playback stream is started.
    std::vector<std::int16_t> play(std::size_t count);

private:
    class Stream;
    MemoryAudioDevice() = default;
    std::vector<Ref<Stream>> liveStreams();

    std::mutex mutex_;
    std::vector<WeakRef<Stream>> streams_;
};

} // namespace kit
