#pragma once

#include <cstddef>

namespace kit {

class AudioPlayerBuffer;

// Feeds a player buffer: asked on the audio thread whenever the speaker needs more than the buffer holds.
class IAudioPlayerBufferListener {
public:
    virtual ~IAudioPlayerBufferListener() = default;
    // Write samplesCount samples into buffer now (fewer leaves silence, more stays queued for later).
    virtual void onPlayAudio(AudioPlayerBuffer* buffer, std::size_t samplesCount) = 0;
};

} // namespace kit
