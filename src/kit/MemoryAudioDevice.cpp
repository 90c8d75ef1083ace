/*
 * Implements an audio device whose streams are driven by calls from its owner instead of a sound
 * card. Each opened stream carries one callback and a started flag behind its own lock. The device
 * keeps only weak references, so a stream drops out of delivery once its last Ref is released.
 * capture and play take a snapshot of the live streams, then call each one outside the device
 * lock.
 */
#include "kit/MemoryAudioDevice.h"

#include <algorithm>

namespace kit {

class MemoryAudioDevice::Stream : public AudioStream {
public:
    Stream(CaptureCallback onCapture, PlaybackCallback onPlay)
        : onCapture_(std::move(onCapture)), onPlay_(std::move(onPlay)) {}

    bool start() override {
        std::lock_guard lock(mutex_);
        started_ = true;
        return true;
    }

    // Taking the callback's lock is what makes stop wait for a callback under way.
    void stop() override {
        std::lock_guard lock(mutex_);
        started_ = false;
    }

    bool capture(const std::int16_t* samples, std::size_t count) {
        std::lock_guard lock(mutex_);
        // A stream opened for playback has no capture callback, so it refuses samples here.
        if (!started_ || !onCapture_) {
            return false;
        }
        onCapture_(samples, count);
        return true;
    }

    bool play(std::int16_t* samples, std::size_t count) {
        std::lock_guard lock(mutex_);
        if (!started_ || !onPlay_) {
            return false;
        }
        onPlay_(samples, count);
        return true;
    }

private:
    std::mutex mutex_;
    bool started_ = false;
    CaptureCallback onCapture_;
    PlaybackCallback onPlay_;
};

Ref<MemoryAudioDevice> MemoryAudioDevice::create() {
    return Ref<MemoryAudioDevice>(new MemoryAudioDevice());
}

Ref<AudioStream> MemoryAudioDevice::openCapture(std::uint32_t, std::uint32_t, CaptureCallback onCapture) {
    auto stream = std::make_shared<Stream>(std::move(onCapture), nullptr);
    std::lock_guard lock(mutex_);
    streams_.push_back(stream);
    return stream;
}

Ref<AudioStream> MemoryAudioDevice::openPlayback(std::uint32_t, std::uint32_t, PlaybackCallback onPlay) {
    auto stream = std::make_shared<Stream>(nullptr, std::move(onPlay));
    std::lock_guard lock(mutex_);
    streams_.push_back(stream);
    return stream;
}

std::vector<Ref<MemoryAudioDevice::Stream>> MemoryAudioDevice::liveStreams() {
    std::lock_guard lock(mutex_);
    // Expired entries are pruned here. The strong references returned keep each stream alive while
    // its callback runs after the device lock is released.
    std::erase_if(streams_, [](const WeakRef<Stream>& stream) { return stream.expired(); });
    std::vector<Ref<Stream>> live;
    for (const auto& weak : streams_) {
        if (auto stream = weak.lock()) {
            live.push_back(std::move(stream));
        }
    }
    return live;
}

std::size_t MemoryAudioDevice::capture(const std::int16_t* samples, std::size_t count) {
    std::size_t streams = 0;
    for (const auto& stream : liveStreams()) {
        // Only streams that are started and hold a capture callback are counted.
        streams += stream->capture(samples, count) ? 1 : 0;
    }
    return streams;
}

std::vector<std::int16_t> MemoryAudioDevice::play(std::size_t count) {
    // Sums in 32 bits so full-scale streams cannot wrap: 30000 + 30000 = 60000, which is later
    // clamped to 32767.
    std::vector<std::int32_t> sum(count, 0);
    std::vector<std::int16_t> part(count);
    for (const auto& stream : liveStreams()) {
        if (stream->play(part.data(), count)) {
            std::transform(sum.begin(), sum.end(), part.begin(), sum.begin(), std::plus<>());
        }
    }
    std::vector<std::int16_t> out(count);
    std::transform(sum.begin(), sum.end(), out.begin(), [](std::int32_t value) {
        return static_cast<std::int16_t>(std::clamp(value, -32768, 32767));
    });
    return out;
}

} // namespace kit
