// Voice CPU per 40 ms frame, as a share of the 40 ms of real time it carries: encoding and the send filters
// once, the receive filters and decoding once per peer, and mixing all peers; for 1, 4, 8 and 32 peers. Then
// the delay from alice's microphone to bob's speaker, on the virtual clock of the loopback call.

#include "kit/AudioDecoder.h"
#include "kit/AudioEncoder.h"
#include "kit/MemoryAudioDevice.h"
#include "support/VoiceCall.h"
#include "voice/AudioOpusDecodeFilter.h"
#include "voice/AudioOpusEncodeFilter.h"
#include "voice/DatagramErrorCorrectionReceiveFilter.h"
#include "voice/DatagramErrorCorrectionSendFilter.h"
#include "voice/DatagramHashSHA256ReceiveFilter.h"
#include "voice/DatagramHashSHA256SendFilter.h"
#include "voice/LiveVoiceStreamer.h"

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

using kit::streamer::Packet;
using kit::streamer::PacketFormat;
using Samples = std::vector<std::int16_t>;

namespace {

constexpr std::size_t kFrameSamples = 640;
constexpr double kFrameSeconds = 0.040;
// 20 s of voice per measurement; 4 s, the least the delay measurement needs, in a smoke run.
std::size_t frameCount = 500;

// Voiced sound: a wandering pitch with harmonics and a little breath noise, loud and quiet in turns.
Samples voice(std::size_t count) {
    Samples samples(count);
    std::mt19937 random(7);
    std::normal_distribution<double> breath(0, 300);
    double phase = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const double t = double(i) / 16000;
        const double pitch = 140 + 40 * std::sin(2 * M_PI * 0.7 * t);
        phase += 2 * M_PI * pitch / 16000;
        const double envelope = 0.55 + 0.45 * std::sin(2 * M_PI * 2.5 * t);
        double value = 0;
        for (int harmonic = 1; harmonic <= 8; ++harmonic) {
            value += std::sin(harmonic * phase) / harmonic;
        }
        samples[i] = static_cast<std::int16_t>(
            std::clamp(6000 * envelope * value + breath(random), -32768.0, 32767.0));
    }
    return samples;
}

Packet pcm(const Samples& samples, std::size_t frame) {
    Packet packet;
    packet.format = PacketFormat::AudioPcm16;
    packet.samplesPerSecond = 16000;
    packet.channelsCount = 1;
    packet.data = Packet::makeData(samples.data() + frame * kFrameSamples, kFrameSamples * 2);
    return packet;
}

// Seconds per frame of the best of five runs of work over frameCount frames.
double secondsPerFrame(const std::function<void(std::size_t frame)>& work) {
    double best = 1e9;
    for (int round = 0; round < 5; ++round) {
        const auto start = std::chrono::steady_clock::now();
        for (std::size_t frame = 0; frame < frameCount; ++frame) {
            work(frame);
        }
        best =
            std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    return best / frameCount;
}

double share(double seconds) {
    return seconds / kFrameSeconds;
}

} // namespace

int main(int argc, char** argv) {
    // --smoke: a short run that shows the program still works.
    if (argc > 1 && std::strcmp(argv[1], "--smoke") == 0) {
        frameCount = 100;
    }
    const Samples said = voice(frameCount * kFrameSamples);

    // Sending side, once per frame whatever the number of peers.
    auto encoder = [] {
        return kit::AudioEncoder::create(16000, 1, 16000, kit::AudioEncoder::Application::VoIP, 1230);
    };
    std::vector<Packet> opus(frameCount);
    std::vector<Packet> datagrams(frameCount);
    kit::streamer::AudioOpusEncodeFilter firstEncode(encoder());
    for (std::size_t frame = 0; frame < frameCount; ++frame) {
        opus[frame] = firstEncode.filter(pcm(said, frame)).front();
    }
    kit::streamer::AudioOpusEncodeFilter encode(encoder());
    const double encodeSeconds = secondsPerFrame([&](std::size_t frame) { encode.filter(pcm(said, frame)); });
    kit::streamer::DatagramErrorCorrectionSendFilter sendErrorCorrection(3, 2000);
    kit::streamer::DatagramHashSHA256SendFilter sendTag;
    const double sendFilterSeconds = secondsPerFrame([&](std::size_t frame) {
        datagrams[frame] = sendTag.filter(sendErrorCorrection.filter(opus[frame]).front()).front();
    });

    // Receiving side, per peer and datagram: the tag check and error correction, then decoding.
    kit::streamer::DatagramHashSHA256ReceiveFilter receiveTag;
    const double receiveFilterSeconds = secondsPerFrame([&](std::size_t frame) {
        kit::streamer::DatagramErrorCorrectionReceiveFilter receiveErrorCorrection(2000); // every frame new
        for (const auto& body : receiveTag.filter(datagrams[frame])) {
            receiveErrorCorrection.filter(body);
        }
    });
    kit::streamer::AudioOpusDecodeFilter decode(kit::AudioDecoder::create(16000, 1), 1600);
    const double decodeSeconds = secondsPerFrame([&](std::size_t frame) { decode.filter(opus[frame]); });

    std::printf("voice CPU per 40 ms frame, as a share of real time\n");
    std::printf("  encoding                 %8.3f %%\n", 100 * share(encodeSeconds));
    std::printf("  send filters             %8.3f %%\n", 100 * share(sendFilterSeconds));
    std::printf("  receive filters per peer %8.3f %%\n", 100 * share(receiveFilterSeconds));
    std::printf("  decoding per peer        %8.3f %%\n", 100 * share(decodeSeconds));

    // The streamer's own receive path and mixer: every peer's datagram through receiveDatagram, then the
    // speaker asks for the frame.
    std::printf("\n%6s %14s %14s %14s\n", "peers", "receive+decode", "mixing", "whole frame");
    for (int peers : {1, 4, 8, 32}) {
        auto audio = kit::MemoryAudioDevice::create();
        auto streamer = std::make_shared<LiveVoiceStreamer>(audio);
        std::vector<std::string> names;
        for (int peer = 0; peer < peers; ++peer) {
            names.push_back("peer-" + std::to_string(peer));
            streamer->addHost(names.back());
        }
        streamer->start();
        std::size_t sent = 0;
        double receiveSeconds = 0;
        double mixSeconds = 0;
        for (int round = 0; round < 3; ++round) {
            auto start = std::chrono::steady_clock::now();
            for (std::size_t frame = 0; frame < frameCount / 5; ++frame, ++sent) {
                const Packet& datagram = datagrams[sent % frameCount];
                for (const auto& name : names) {
                    streamer->receiveDatagram(name, datagram.bytes(),
                                              static_cast<std::uint32_t>(datagram.size()));
                }
                const auto mixStart = std::chrono::steady_clock::now();
                audio->play(kFrameSamples);
                mixSeconds +=
                    std::chrono::duration<double>(std::chrono::steady_clock::now() - mixStart).count();
            }
            receiveSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        }
        const double frames = 3.0 * (frameCount / 5);
        receiveSeconds = receiveSeconds / frames - mixSeconds / frames;
        mixSeconds /= frames;
        const double whole = encodeSeconds + sendFilterSeconds + receiveSeconds + mixSeconds;
        std::printf("%6d %13.3f%% %13.3f%% %13.3f%%\n", peers, 100 * share(receiveSeconds),
                    100 * share(mixSeconds), 100 * share(whole));
        streamer->stop();
    }

    // Capture to mixer output on the virtual clock: where alice's voice shows up in what bob's speaker plays.
    std::printf("\ncapture-to-mixer delay on the virtual clock (50 ms speaker requests, 40 ms frames)\n");
    for (double loss : {0.0, 0.1, 0.3}) {
        VoiceCall call(loss, 20261214);
        const Samples sample(said.begin(), said.begin() + 16000 * 4);
        const Samples heard = call.talk(sample);
        long bestLag = 0;
        double best = -1;
        for (long lag = 0; lag < 8000; lag += 8) {
            double dot = 0, energy = 0;
            for (std::size_t i = 0; i + static_cast<std::size_t>(lag) < heard.size() && i < sample.size();
                 i += 4) {
                dot += double(sample[i]) * heard[i + static_cast<std::size_t>(lag)];
                energy += double(heard[i + static_cast<std::size_t>(lag)]) *
                          heard[i + static_cast<std::size_t>(lag)];
            }
            const double value = energy > 0 ? dot / std::sqrt(energy) : 0;
            if (value > best) {
                best = value;
                bestLag = lag;
            }
        }
        std::printf("  loss %2.0f %%: %.1f ms, %.4f of the frames recovered\n", loss * 100, bestLag / 16.0,
                    call.recoveredShare());
    }
    return 0;
}
