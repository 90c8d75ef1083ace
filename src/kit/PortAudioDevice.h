#pragma once

#include "kit/AudioDevice.h"

namespace kit {

// The machine's sound device through PortAudio: the default microphone and the default speaker.
class PortAudioDevice : public AudioDevice {
public:
    // Null, with a log line, when PortAudio cannot start.
    static Ref<PortAudioDevice> create();
    ~PortAudioDevice() override;

    Ref<AudioStream> openCapture(std::uint32_t samplesPerSecond, std::uint32_t samplesPerFrame,
                                 CaptureCallback onCapture) override;
    Ref<AudioStream> openPlayback(std::uint32_t samplesPerSecond, std::uint32_t samplesPerFrame,
                                  PlaybackCallback onPlay) override;

private:
    PortAudioDevice() = default;
};

} // namespace kit
