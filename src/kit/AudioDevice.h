#pragma once

#include "kit/AudioStream.h"
#include "kit/Ref.h"

#include <cstddef>
#include <cstdint>
#include <functional>

namespace kit {

// Where captured audio comes from and where played audio goes: the machine's sound device, or a stand-in that
// works without one. Streams carry mono signed 16-bit samples.
class AudioDevice : public Referable {
public:
    // Called on the device's audio thread with newly captured samples.
    using CaptureCallback = std::function<void(const std::int16_t* samples, std::size_t count)>;
    // Called on the device's audio thread to fill exactly count samples for the speaker.
    using PlaybackCallback = std::function<void(std::int16_t* samples, std::size_t count)>;

    // Each returns a stopped stream, or null with a log line that says what to start or connect.
    virtual Ref<AudioStream> openCapture(std::uint32_t samplesPerSecond, std::uint32_t samplesPerFrame,
                                         CaptureCallback onCapture) = 0;
    virtual Ref<AudioStream> openPlayback(std::uint32_t samplesPerSecond, std::uint32_t samplesPerFrame,
                                          PlaybackCallback onPlay) = 0;

    // The machine's sound device, shared by the whole process; null, with a log line, when the sound system
    // cannot be used at all.
    static Ref<AudioDevice> system();
};

} // namespace kit
