#pragma once

#include "kit/AudioDevice.h"
#include "kit/MemoryAudioDevice.h"
#include "kit/Thread.h"
#include "kit/WavFile.h"

#include <memory>
#include <string>
#include <vector>

namespace kit {

// A sound device for machines without one: the microphone plays a WAV file (then silence) from when it is
// first recorded, and the speaker is written into a WAV file, both at the pace of real time.
class WavFileAudioDevice : public AudioDevice {
public:
    // Either path may be empty: without an input file the microphone captures silence, without an output file
    // played audio is discarded. Null, with a log line, when a file cannot be read or created.
    static Ref<WavFileAudioDevice> create(const std::string& inputPath, const std::string& outputPath,
                                          std::uint32_t samplesPerSecond = 16000,
                                          std::uint32_t frameLengthMillis = 50);
    ~WavFileAudioDevice() override;

    Ref<AudioStream> openCapture(std::uint32_t samplesPerSecond, std::uint32_t samplesPerFrame,
                                 CaptureCallback onCapture) override;
    Ref<AudioStream> openPlayback(std::uint32_t samplesPerSecond, std::uint32_t samplesPerFrame,
                                  PlaybackCallback onPlay) override;

private:
    WavFileAudioDevice() = default;
    void runClock(Thread& thread);
    void tick();

    Ref<MemoryAudioDevice> memory_ = MemoryAudioDevice::create();
    std::vector<std::int16_t> input_;
    std::size_t inputPosition_ = 0;
    std::unique_ptr<WavFile> output_;
    std::vector<std::int16_t> frame_;
    std::uint32_t frameLengthMillis_ = 0;
    Ref<Thread> clock_;
};

} // namespace kit
