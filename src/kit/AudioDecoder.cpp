/*
 * Wraps an Opus decoder for a fixed sample rate and channel count. create() builds the library
 * decoder and hands it to a new object, which owns it and destroys it in its destructor. decode()
 * turns one packet into 16-bit samples.
 */
#include "kit/AudioDecoder.h"

#include "kit/Logger.h"

#include <algorithm>
#include <climits>
#include <opus.h>

namespace kit {

Ref<AudioDecoder> AudioDecoder::create(std::uint32_t samplesPerSecond, std::uint32_t channelsCount) {
    int error = OPUS_OK;
    OpusDecoder* decoder = opus_decoder_create(static_cast<opus_int32>(samplesPerSecond),
                                               static_cast<int>(channelsCount), &error);
    // On failure no object is made and the caller gets a null reference, with the library's reason
    // in the log.
    if (error != OPUS_OK) {
        logf("Audio", "Can not create an Opus decoder for %u Hz, %u channels: %s", samplesPerSecond,
             channelsCount, opus_strerror(error));
        return nullptr;
    }
    return Ref<AudioDecoder>(new AudioDecoder(decoder, samplesPerSecond, channelsCount));
}

AudioDecoder::~AudioDecoder() {
    opus_decoder_destroy(decoder_);
}

// An empty packet would ask Opus to conceal a lost one; that is not a packet to decode.
int AudioDecoder::decode(const std::uint8_t* packet, std::size_t size, std::int16_t* samples,
                         std::size_t maxSamples) {
    // Oversized packets and zero room are turned away before the narrowing casts, and are reported
    // as zero samples decoded.
    if (size == 0 || size > INT_MAX || maxSamples == 0) {
        return 0;
    }
    // Opus's result passes straight through: samples per channel, or a negative error code.
    // maxSamples is clamped to int's range, and the final 0 turns off forward error correction.
    return opus_decode(decoder_, packet, static_cast<opus_int32>(size), samples,
                       static_cast<int>(std::min<std::size_t>(maxSamples, INT_MAX)), 0);
}

} // namespace kit
