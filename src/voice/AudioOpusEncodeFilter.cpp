/*
 * Encodes each 16-bit PCM packet that matches the encoder's rate and channel count into one Opus
 * packet, keeping rate, channel count and sender. Any other packet, an odd byte count or an empty
 * encoder result gives no output.
 */
#include "voice/AudioOpusEncodeFilter.h"

#include <cstring>

namespace kit::streamer {

PacketList AudioOpusEncodeFilter::filter(const Packet& packet) {
    if (!encoder_ || packet.format != PacketFormat::AudioPcm16 || packet.size() % 2 != 0 ||
        packet.channelsCount != encoder_->channelsCount() ||
        packet.samplesPerSecond != encoder_->samplesPerSecond()) {
        return {};
    }
    // The byte count is even (checked above), so size / 2 samples cover the whole packet: 1280
    // bytes give 640 samples.
    std::vector<std::int16_t> samples(packet.size() / 2);
    std::memcpy(samples.data(), packet.bytes(), packet.size());
    auto encoded = encoder_->encode(samples.data(), samples.size());
    if (encoded.empty()) {
        return {};
    }
    Packet output;
    output.format = PacketFormat::AudioOpus;
    output.samplesPerSecond = packet.samplesPerSecond;
    output.channelsCount = packet.channelsCount;
    output.sender = packet.sender;
    output.data = Packet::makeData(std::move(encoded));
    return {output};
}

} // namespace kit::streamer
