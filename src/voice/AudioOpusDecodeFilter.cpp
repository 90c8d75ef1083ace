/*
 * Decodes Opus packets into 16-bit PCM packets for the graph. Each call checks the packet's
 * format, then picks a sample area: a stack array, or a heap vector when the frame limit exceeds
 * 4095 samples. The decoder fills that area, and the decoded samples are copied into a new packet
 * with the decoder's rate and channel count and the input's sender.
 */
#include "voice/AudioOpusDecodeFilter.h"

#include <array>
#include <new>

namespace kit::streamer {

namespace {
constexpr std::size_t kFixedAreaSamples = 4095; // frames up to this size decode without an allocation
} // namespace

PacketList AudioOpusDecodeFilter::filter(const Packet& packet) {
    if (!decoder_) {
        return {};
    }
    const bool opusForDecoder = packet.format == PacketFormat::AudioOpus &&
                                packet.channelsCount == decoder_->channelsCount() &&
                                packet.samplesPerSecond == decoder_->samplesPerSecond();
    // Raw packets are decoded without checking their rate and channel fields. Any other format
    // must be AudioOpus matching the decoder.
    if (packet.format != PacketFormat::Raw && !opusForDecoder) {
        return {};
    }
    std::array<std::int16_t, kFixedAreaSamples> fixedArea;
    std::vector<std::int16_t> heapArea;
    std::int16_t* area = fixedArea.data();
    if (maxSamplesPerPacket_ > kFixedAreaSamples) {
        try {
            heapArea.resize(maxSamplesPerPacket_);
        } catch (const std::bad_alloc&) {
            return {};
        }
        area = heapArea.data();
    }
    // The limit passed is per channel, and the returned count is multiplied back by the channel
    // count below. With one channel, 640 decoded samples make 640 × 1 × 2 = 1280 bytes.
    const int decoded = decoder_->decode(packet.bytes(), packet.size(), area,
                                         maxSamplesPerPacket_ / decoder_->channelsCount());
    // Zero or a negative result drops the packet.
    if (decoded <= 0) {
        return {};
    }
    Packet output;
    output.format = PacketFormat::AudioPcm16;
    output.samplesPerSecond = decoder_->samplesPerSecond();
    output.channelsCount = decoder_->channelsCount();
    output.sender = packet.sender;
    output.data = Packet::makeData(area, static_cast<std::size_t>(decoded) * decoder_->channelsCount() * 2);
    return {output};
}

} // namespace kit::streamer
