/*
 * Wraps a libopus encoder. create maps the application kind to its Opus constant, builds the
 * encoder and sets its bit rate, and keeps the encoder only when both steps succeed and packets
 * have room. encode turns one interleaved frame into one packet of at most maxPacketBytes bytes.
 * The destructor frees the encoder.
 */
#include "kit/AudioEncoder.h"

#include "kit/Logger.h"

#include <opus.h>

namespace kit {

namespace {

// Each enum value has a case; the trailing return only covers values outside the enum, which are
// treated as VoIP.
int opusApplication(AudioEncoder::Application application) {
    switch (application) {
    case AudioEncoder::Application::VoIP:
        return OPUS_APPLICATION_VOIP;
    case AudioEncoder::Application::Audio:
        return OPUS_APPLICATION_AUDIO;
    case AudioEncoder::Application::LowDelay:
        return OPUS_APPLICATION_RESTRICTED_LOWDELAY;
    }
    return OPUS_APPLICATION_VOIP;
}

} // namespace

Ref<AudioEncoder> AudioEncoder::create(std::uint32_t samplesPerSecond, std::uint32_t channelsCount,
                                       std::uint32_t bitsPerSecond, Application application,
                                       std::size_t maxPacketBytes) {
    int error = OPUS_OK;
    OpusEncoder* encoder =
        opus_encoder_create(static_cast<opus_int32>(samplesPerSecond), static_cast<int>(channelsCount),
                            opusApplication(application), &error);
    // The bit rate is set only on an encoder that was created, so error ends up holding the first
    // failure of the two steps.
    if (error == OPUS_OK) {
        error = opus_encoder_ctl(encoder, OPUS_SET_BITRATE(static_cast<opus_int32>(bitsPerSecond)));
    }
    if (error != OPUS_OK || maxPacketBytes == 0) {
        logf("Audio", "Can not create an Opus encoder for %u Hz, %u channels, %u bit/s: %s", samplesPerSecond,
             channelsCount, bitsPerSecond,
             maxPacketBytes == 0 ? "no room for packets" : opus_strerror(error));
        opus_encoder_destroy(encoder);
        return nullptr;
    }
    return Ref<AudioEncoder>(new AudioEncoder(encoder, samplesPerSecond, channelsCount, maxPacketBytes));
}

AudioEncoder::~AudioEncoder() {
    opus_encoder_destroy(encoder_);
}

std::vector<std::uint8_t> AudioEncoder::encode(const std::int16_t* samples, std::size_t samplesCount) {
    // A count that does not split evenly across channels, such as 5 samples for 2 channels, is
    // refused before it reaches Opus.
    if (samplesCount == 0 || samplesCount % channelsCount_ != 0) {
        return {};
    }
    std::vector<std::uint8_t> packet(maxPacketBytes_);
    const opus_int32 size = opus_encode(encoder_, samples, static_cast<int>(samplesCount / channelsCount_),
                                        packet.data(), static_cast<opus_int32>(packet.size()));
    // opus_encode returns a negative error code on failure, which becomes an empty packet; on
    // success the vector shrinks from maxPacketBytes to the packet's length.
    packet.resize(size > 0 ? static_cast<std::size_t>(size) : 0);
    return packet;
}

} // namespace kit
