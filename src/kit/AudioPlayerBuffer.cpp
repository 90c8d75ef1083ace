/*
 * Queues written mono samples for the device's playback callback, which asks the listener for any
 * shortfall and fills the rest with silence.
 */
#include "kit/AudioPlayerBuffer.h"

#include <algorithm>

namespace kit {

AudioPlayerBuffer::AudioPlayerBuffer(const AudioPlayerBufferParam& param)
    : samplesPerSecond_(param.samplesPerSecond),
      queued_(std::size_t{param.samplesPerSecond} * param.bufferLengthMillis / 1000),
      listener_(param.listener), listenerRef_(param.listenerRef) {}

AudioPlayerBuffer::~AudioPlayerBuffer() {
    if (stream_) {
        stream_->stop();
    }
}

bool AudioPlayerBuffer::start() {
    return stream_->start();
}

void AudioPlayerBuffer::stop() {
    stream_->stop();
}

void AudioPlayerBuffer::write(const std::int16_t* samples, std::size_t count) {
    queued_.push(samples, count);
}

void AudioPlayerBuffer::onPlay(std::int16_t* samples, std::size_t count) {
    // With 800 wanted and 300 queued, the listener is asked for 500; whatever it does not write
    // plays as zeros.
    const std::size_t queued = queued_.size();
    if (queued < count && listener_) {
        // The locked owner keeps the listener alive during the call; once the owner is gone, the
        // listener is skipped.
        if (auto owner = listenerRef_.lock()) {
            listener_->onPlayAudio(this, count - queued);
        }
    }
    const std::size_t taken = queued_.popAvailable(samples, count);
    std::fill(samples + taken, samples + count, 0);
}

} // namespace kit
