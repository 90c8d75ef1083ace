#pragma once

#include "kit/AudioDevice.h"
#include "kit/Event.h"
#include "kit/LoopQueue.h"
#include "kit/Ref.h"

#include <cstddef>
#include <cstdint>

namespace kit {

struct AudioRecorderParam {
    std::uint32_t samplesPerSecond = 16000;
    std::uint32_t channelsCount = 1;      // only mono capture is offered
    std::uint32_t frameLengthMillis = 50; // how much the device captures per callback
    std::uint32_t bufferLengthMillis =
        1000; // how much captured audio waits for a reader; older audio is dropped
    bool autoStart = true;
    Ref<Event> event;        // signalled whenever captured audio was stored; may be null
    Ref<AudioDevice> device; // null: the machine's sound device
};

// Captures the microphone into a bounded queue that a reader takes whole packets from.
class AudioRecorder : public Referable {
public:
    // Null, with a log line that says what to start, when the device cannot capture.
    static Ref<AudioRecorder> create(const AudioRecorderParam& param);
    ~AudioRecorder() override;

    bool start();
    void stop();

    // Takes exactly count captured samples, oldest first; false, taking nothing, when fewer have been
    // captured.
    bool read(std::int16_t* samples, std::size_t count);

    std::uint32_t samplesPerSecond() const { return samplesPerSecond_; }

private:
    AudioRecorder(std::uint32_t samplesPerSecond, std::size_t bufferSamples, Ref<Event> event)
        : samplesPerSecond_(samplesPerSecond), captured_(bufferSamples), event_(std::move(event)) {}
    void onCapture(const std::int16_t* samples, std::size_t count);

    std::uint32_t samplesPerSecond_;
    LoopQueue<std::int16_t> captured_;
    Ref<Event> event_;
    Ref<AudioStream> stream_;
};

} // namespace kit
