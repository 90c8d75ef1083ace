/*
 * Makes playback buffers on one audio device. create falls back to the system device, and
 * createBuffer checks for mono, opens a playback stream whose callback feeds the buffer, and may
 * start it.
 */
#include "kit/AudioPlayer.h"

#include "kit/Logger.h"

namespace kit {

Ref<AudioPlayer> AudioPlayer::create(Ref<AudioDevice> device) {
    if (!device) {
        device = AudioDevice::system();
    }
    return device ? Ref<AudioPlayer>(new AudioPlayer(std::move(device))) : nullptr;
}

Ref<AudioPlayerBuffer> AudioPlayer::createBuffer(const AudioPlayerBufferParam& param) {
    if (param.channelsCount != 1 || param.samplesPerSecond == 0) {
        logf("Audio", "Can not play %u channels at %u Hz: only mono playback is offered", param.channelsCount,
             param.samplesPerSecond);
        return nullptr;
    }
    Ref<AudioPlayerBuffer> buffer(new AudioPlayerBuffer(param));
    AudioPlayerBuffer* raw = buffer.get(); // the destructor stops the stream before the buffer goes
    // The device frame is samplesPerSecond * frameLengthMillis / 1000 samples: 16000 Hz and 50 ms
    // give 800 samples per callback.
    buffer->stream_ = device_->openPlayback(
        param.samplesPerSecond, param.samplesPerSecond * param.frameLengthMillis / 1000,
        [raw](std::int16_t* samples, std::size_t count) { raw->onPlay(samples, count); });
    if (!buffer->stream_ || (param.autoStart && !buffer->start())) {
        return nullptr;
    }
    return buffer;
}

} // namespace kit
