#pragma once

#include "kit/AudioStream.h"
#include "kit/IAudioPlayerBufferListener.h"
#include "kit/LoopQueue.h"
#include "kit/Ref.h"

#include <cstddef>
#include <cstdint>

namespace kit {

struct AudioPlayerBufferParam {
    std::uint32_t samplesPerSecond = 16000;
    std::uint32_t channelsCount = 1;         // only mono playback is offered
    std::uint32_t bufferLengthMillis = 1000; // how much written audio may wait for the speaker
    std::uint32_t frameLengthMillis = 50;    // how much the device plays per callback
    bool autoStart = true;
    // Asked for samples while listenerRef's object lives (a weak reference, so the buffer never keeps its own
    // feeder alive).
    IAudioPlayerBufferListener* listener = nullptr;
    WeakRef<Referable> listenerRef;
};

// Audio on its way to the speaker: a bounded queue that the device drains and that the listener refills.
class AudioPlayerBuffer : public Referable {
public:
    ~AudioPlayerBuffer() override;

    bool start();
    void stop();

    // Queues mono samples for the speaker; past the buffer length the oldest queued samples are dropped.
    void write(const std::int16_t* samples, std::size_t count);

    std::uint32_t samplesPerSecond() const { return samplesPerSecond_; }

private:
    friend class AudioPlayer;
    explicit AudioPlayerBuffer(const AudioPlayerBufferParam& param);
    void onPlay(std::int16_t* samples, std::size_t count);

    std::uint32_t samplesPerSecond_;
    LoopQueue<std::int16_t> queued_;
    IAudioPlayerBufferListener* listener_;
    WeakRef<Referable> listenerRef_;
    Ref<AudioStream> stream_;
};

} // namespace kit
