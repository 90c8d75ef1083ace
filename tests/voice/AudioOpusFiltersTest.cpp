/*
 * Checks the Opus encode and decode filters at 16 kHz mono. The encoder takes only 16-bit PCM
 * frames of a length Opus accepts and gives one Opus packet per frame. The decoder turns Opus or
 * raw packets back into PCM frames of the same length. An encoder's packets stay under its byte
 * cap. Helpers build a sine tone, wrap samples in a PCM packet and make a VoIP encoder, and each
 * test feeds these straight into the filters.
 */
#include "voice/AudioOpusDecodeFilter.h"
#include "voice/AudioOpusEncodeFilter.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <vector>

using namespace kit::streamer;

namespace {

// Samples a sine at 16000 Hz; an amplitude of 8000 stays well inside int16, and 640 samples of 440
// Hz hold 440 × 0.04 = 17.6 cycles.
std::vector<std::int16_t> tone(std::size_t count, double hertz = 440, double amplitude = 8000) {
    std::vector<std::int16_t> samples(count);
    for (std::size_t i = 0; i < count; ++i) {
        samples[i] = static_cast<std::int16_t>(amplitude *
                                               std::sin(2 * M_PI * hertz * static_cast<double>(i) / 16000));
    }
    return samples;
}

Packet pcmPacket(const std::vector<std::int16_t>& samples, std::uint32_t rate = 16000,
                 std::uint32_t channels = 1) {
    Packet packet;
    packet.format = PacketFormat::AudioPcm16;
    packet.samplesPerSecond = rate;
    packet.channelsCount = channels;
    // Two bytes per sample, so 640 samples make 1280 bytes, the size the decode test expects back.
    packet.data = Packet::makeData(samples.data(), samples.size() * 2);
    return packet;
}

kit::Ref<kit::AudioEncoder> voipEncoder(std::size_t maxPacketBytes = 4000) {
    // Rate 16000, one channel and 16000 bits a second, the rate the 80-bytes-per-frame remark
    // below rests on.
    return kit::AudioEncoder::create(16000, 1, 16000, kit::AudioEncoder::Application::VoIP, maxPacketBytes);
}

} // namespace

TEST(AudioOpusEncodeFilter, RefusesWhatTheEncoderCannotTake) {
    AudioOpusEncodeFilter encode(voipEncoder());
    // 640 samples is 40 ms at 16 kHz; this frame is accepted first, so each refusal below comes
    // from the one thing its packet changes.
    const auto frame = tone(640);
    EXPECT_EQ(encode.filter(pcmPacket(frame)).size(), 1u);

    Packet odd = pcmPacket(frame);
    // One byte short: 1279 bytes do not split into whole 16-bit samples.
    odd.data = Packet::makeData(odd.bytes(), odd.size() - 1);
    Packet raw = pcmPacket(frame);
    raw.format = PacketFormat::Raw;
    // 500 samples is 31.25 ms, not a frame length Opus encodes.
    const std::vector<std::pair<const char*, Packet>> refused = {
        {"odd byte count", odd},
        {"other rate", pcmPacket(frame, 48000)},
        {"two channels", pcmPacket(frame, 16000, 2)},
        {"not PCM", raw},
        {"frame length Opus does not take", pcmPacket(tone(500))},
    };
    for (const auto& [what, packet] : refused) {
        EXPECT_TRUE(encode.filter(packet).empty()) << what;
    }
    EXPECT_TRUE(AudioOpusEncodeFilter(nullptr).filter(pcmPacket(frame)).empty()) << "no encoder";
}

TEST(AudioOpusFilters, FortyMillisecondFramesComeBackAsFortyMilliseconds) {
    AudioOpusEncodeFilter encode(voipEncoder());
    // 1600 sizes the decoder's area for a decoded frame; the decode test shows an area of 320 too
    // small for a 640-sample frame.
    AudioOpusDecodeFilter decode(kit::AudioDecoder::create(16000, 1), 1600);
    const auto input = tone(640 * 10);
    std::vector<std::int16_t> output;
    // Each slice is encoded and decoded at once, so output lines up sample for sample with input
    // apart from the codec's delay.
    for (std::size_t at = 0; at < input.size(); at += 640) {
        const auto encoded = encode.filter(pcmPacket(std::vector<std::int16_t>(
            input.begin() + static_cast<long>(at), input.begin() + static_cast<long>(at + 640))));
        ASSERT_EQ(encoded.size(), 1u);
        EXPECT_EQ(encoded.front().format, PacketFormat::AudioOpus);
        EXPECT_LT(encoded.front().size(), 200u) << "16 kbit/s is about 80 bytes per 40 ms";
        const auto decoded = decode.filter(encoded.front());
        ASSERT_EQ(decoded.size(), 1u);
        EXPECT_EQ(decoded.front().format, PacketFormat::AudioPcm16);
        EXPECT_EQ(decoded.front().samplesPerSecond, 16000u);
        ASSERT_EQ(decoded.front().size(), 640u * 2);
        const auto* samples = reinterpret_cast<const std::int16_t*>(decoded.front().bytes());
        output.insert(output.end(), samples, samples + 640);
    }
    // The codec delays the signal a little; the tone's energy survives.
    double energyIn = 0, energyOut = 0;
    // Starting at sample 1280 leaves out the first two frames, where the codec's start-up delay
    // lies.
    for (std::size_t i = 1280; i < input.size(); ++i) {
        energyIn += double(input[i]) * input[i];
        energyOut += double(output[i]) * output[i];
    }
    // Energies are compared rather than samples, since the delay shifts the waveform.
    EXPECT_NEAR(energyOut / energyIn, 1.0, 0.3);
}

TEST(AudioOpusDecodeFilter, TakesRawPacketsWhateverTheirRateAndRefusesOtherOpus) {
    AudioOpusEncodeFilter encode(voipEncoder());
    AudioOpusDecodeFilter decode(kit::AudioDecoder::create(16000, 1), 1600);
    Packet opus = encode.filter(pcmPacket(tone(640))).front();

    // Raw packets carry no rate or channel count, so zeros there must still decode.
    Packet raw = opus;
    raw.format = PacketFormat::Raw;
    raw.samplesPerSecond = 0;
    raw.channelsCount = 0;
    EXPECT_EQ(decode.filter(raw).size(), 1u);

    Packet otherRate = opus;
    otherRate.samplesPerSecond = 48000;
    EXPECT_TRUE(decode.filter(otherRate).empty());
    Packet pcm = opus;
    pcm.format = PacketFormat::AudioPcm16;
    EXPECT_TRUE(decode.filter(pcm).empty());
    Packet empty = raw;
    empty.data = nullptr;
    EXPECT_TRUE(decode.filter(empty).empty()) << "an empty packet is not a lost one to conceal";

    // The same 640-sample frame fails with an area of 320 and decodes with 8000.
    AudioOpusDecodeFilter tooSmall(kit::AudioDecoder::create(16000, 1), 320);
    EXPECT_TRUE(tooSmall.filter(raw).empty()) << "a frame longer than the area";
    AudioOpusDecodeFilter heapArea(kit::AudioDecoder::create(16000, 1), 8000);
    EXPECT_EQ(heapArea.filter(raw).size(), 1u);
}

TEST(AudioEncoder, PacketsStayWithinTheirCap) {
    // At 510000 bits a second a 40 ms frame would get 510000 × 0.04 / 8 = 2550 bytes, so only the
    // 100-byte cap can hold the packet down.
    auto encoder = kit::AudioEncoder::create(16000, 1, 510000, kit::AudioEncoder::Application::Audio, 100);
    ASSERT_TRUE(encoder);
    std::vector<std::int16_t> noise(640);
    unsigned seed = 1;
    for (auto& sample : noise) {
        // A linear congruential generator with a fixed seed gives the same noise each run, and
        // noise is hard to compress, so the cap is pushed.
        seed = seed * 1103515245 + 12345;
        sample = static_cast<std::int16_t>(seed >> 16);
    }
    const auto packet = encoder->encode(noise.data(), noise.size());
    EXPECT_FALSE(packet.empty());
    EXPECT_LE(packet.size(), 100u);
}
