#pragma once

#include "kit/AudioDevice.h"
#include "kit/AudioPlayerBuffer.h"
#include "kit/Ref.h"

namespace kit {

// The speaker side of an audio device; each buffer made from it is one playback stream.
class AudioPlayer : public Referable {
public:
    // device null: the machine's sound device. Null, with a log line, when there is no sound system at all.
    static Ref<AudioPlayer> create(Ref<AudioDevice> device = nullptr);

    // Null, with a log line that says what to start, when the device cannot play.
    Ref<AudioPlayerBuffer> createBuffer(const AudioPlayerBufferParam& param);

private:
    explicit AudioPlayer(Ref<AudioDevice> device) : device_(std::move(device)) {}
    Ref<AudioDevice> device_;
};

} // namespace kit
