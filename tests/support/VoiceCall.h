#pragma once

#include "LoopbackVoiceSwitch.h"
#include "VoiceParty.h"

#include <string>
#include <utility>
#include <vector>

// Alice talks to bob: her microphone reaches his speaker through two streamers and a Network joining them,
// in 50 ms steps of a virtual clock (no real-time waiting: each step waits only for alice's capture thread
// and for the network to carry what she sent). The network gives each streamer its switch in attach, and
// its carry(count) returns once the first count datagrams sent have reached their receiver or been lost.
template <class Network> class BasicVoiceCall {
public:
    static constexpr std::size_t kTickSamples = 800;  // 50 ms, what the speaker asks for at a time
    static constexpr std::size_t kFrameSamples = 640; // 40 ms, one voice frame

    template <class... NetworkArgs>
    explicit BasicVoiceCall(NetworkArgs&&... networkArgs)
        : network(std::forward<NetworkArgs>(networkArgs)...) {
        network.attach("alice", alice.streamer);
        network.attach("bob", bob.streamer);
        alice.streamer->addHost("bob");
        bob.streamer->addHost("alice");
        alice.streamer->start();
        bob.streamer->start();
    }

    // Alice's microphone captures kTickSamples samples; returns what bob's speaker plays meanwhile.
    std::vector<std::int16_t> tick(const std::int16_t* captured) {
        const auto fromAlice = bob.streamer->getHost("alice");
        const std::size_t before = fromAlice ? fromAlice->queue.size() : 0;
        alice.audio->capture(captured, kTickSamples);
        captured_ += kTickSamples;
        network.carry(framesSent());
        receivedSamples_ += fromAlice ? fromAlice->queue.size() - before : 0;
        return bob.audio->play(kTickSamples);
    }

    // Frames alice sent, those of them that reached bob's queue for her, and their share.
    std::size_t framesSent() const { return captured_ / kFrameSamples; }
    std::size_t framesRecovered() const { return receivedSamples_ / kFrameSamples; }
    double recoveredShare() const {
        return framesSent() == 0 ? 0 : double(receivedSamples_) / double(framesSent() * kFrameSamples);
    }

    // Alice says speech, then stays silent for tailSamples; returns all bob heard.
    std::vector<std::int16_t> talk(std::vector<std::int16_t> speech, std::size_t tailSamples = 16000) {
        speech.resize((speech.size() + tailSamples + kTickSamples - 1) / kTickSamples * kTickSamples, 0);
        std::vector<std::int16_t> heard;
        for (std::size_t at = 0; at < speech.size(); at += kTickSamples) {
            const auto played = tick(speech.data() + at);
            heard.insert(heard.end(), played.begin(), played.end());
        }
        return heard;
    }

    VoiceParty alice;
    VoiceParty bob;
    Network network;

private:
    std::size_t captured_ = 0;
    std::size_t receivedSamples_ = 0;
};

using VoiceCall = BasicVoiceCall<LoopbackVoiceSwitch>;
