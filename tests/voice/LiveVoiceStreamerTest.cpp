/*
 * Tests LiveVoiceStreamer, which sends captured audio frames to its hosts and mixes every host's
 * queue for playback. Device adds to VoiceParty, which supplies a streamer and an audio device, a
 * way to fill a host's queue directly. The mixer tests skip capture and network that way and check
 * halving, clamping, short queues and the queue's one-second limit. The other tests join streamers
 * through LoopbackVoiceSwitch or VoiceCall and check what is sent, to whom, and what is kept or
 * dropped on receipt. rms measures a level from an offset onward.
 */
#include "voice/LiveVoiceStreamer.h"

#include "support/VoiceCall.h"

#include <cmath>
#include <gtest/gtest.h>
#include <set>
#include <vector>

namespace {

using Samples = std::vector<std::int16_t>;

Samples constant(std::size_t count, std::int16_t value) {
    return Samples(count, value);
}

// A streamer with hosts whose queues the test fills directly.
struct Device : VoiceParty {
    void queue(const std::string& host, const Samples& samples) {
        // getHost's result is used unchecked, so the host must already have been added.
        streamer->getHost(host)->queue.push(samples.data(), samples.size());
    }
};

// from skips an opening stretch; with 32000 samples and from at 16000, only the second half
// counts.
double rms(const Samples& samples, std::size_t from = 0) {
    double sum = 0;
    for (std::size_t i = from; i < samples.size(); ++i) {
        sum += double(samples[i]) * samples[i];
    }
    return std::sqrt(sum / double(samples.size() - from));
}

} // namespace

TEST(LiveVoiceStreamerMixer, EveryPeerAtHalfAmplitudeClampedToSixteenBits) {
    struct Case {
        const char* what;
        std::vector<std::int16_t> peers; // each peer's queued value
        std::int16_t expected;
    };
    // Each peer's sample is halved and the halves summed, then clamped: 30000 twice gives 15000 +
    // 15000 = 30000; three times gives 45000, clamped to 32767; three of -32768 give -49152,
    // clamped to -32768. Halving -3 gives -1, as integer division truncates toward zero.
    const std::vector<Case> cases = {
        {"one peer is halved", {20000}, 10000},
        {"halving rounds toward zero", {-3}, -1},
        {"two loud peers add up", {30000, 30000}, 30000},
        {"three loud peers clamp", {30000, 30000, 30000}, 32767},
        {"three loud negative peers clamp", {-32768, -32768, -32768}, -32768},
        {"no peers: silence", {}, 0},
    };
    for (const auto& c : cases) {
        Device device;
        device.streamer->start();
        for (std::size_t peer = 0; peer < c.peers.size(); ++peer) {
            const std::string name = "peer" + std::to_string(peer);
            device.streamer->addHost(name);
            device.queue(name, constant(800, c.peers[peer]));
        }
        // play(800) pulls one 800-sample request through the mixer, which matches the 800 queued
        // per peer.
        EXPECT_EQ(device.audio->play(800), constant(800, c.expected)) << c.what;
    }
}

TEST(LiveVoiceStreamerMixer, AShortQueueHoldsItsLastSampleHalvedAndKeepsWhatItHas) {
    Device device;
    device.streamer->start();
    device.streamer->addHost("slow");
    Samples first = constant(800, 0);
    // Only the last sample matters here: it is what the host holds once its queue is drained.
    first.back() = 1001;
    device.queue("slow", first);
    // Drains all 800, leaving the queue empty with 1001 as its last played sample.
    device.audio->play(800);

    device.queue("slow", constant(500, 7000));
    // 500 queued is less than the 800 asked, so none are taken and the held 1001 is played halved,
    // 500 by integer division.
    EXPECT_EQ(device.audio->play(800), constant(800, 500)) << "1001 / 2 for the whole request";
    EXPECT_EQ(device.streamer->getHost("slow")->queue.size(), 500u);
    device.queue("slow", constant(300, 7000));
    // 500 + 300 now meets the request, so all 800 play at 7000 / 2.
    EXPECT_EQ(device.audio->play(800), constant(800, 3500));
}

TEST(LiveVoiceStreamerMixer, AQueueKeepsTheNewestSecond) {
    Device device;
    device.streamer->addHost("peer");
    // The streamer is never started: filling a queue does not need it.
    Samples ramp(20000);
    for (std::size_t i = 0; i < ramp.size(); ++i) {
        // Halving the index keeps all 20000 values within int16, the largest being 9999.
        ramp[i] = static_cast<std::int16_t>(i / 2);
    }
    device.queue("peer", ramp);
    auto host = device.streamer->getHost("peer");
    // The queue holds 16000 samples, one second at the 16 kHz the tone test uses, so of 20000
    // pushed the first 4000 are overwritten and ramp[4000] = 2000 is now the oldest.
    ASSERT_EQ(host->queue.size(), 16000u);
    Samples oldest(1);
    host->queue.pop(oldest.data(), 1);
    EXPECT_EQ(oldest.front(), 2000) << "the first 4000 samples were overwritten";

    // Adding a name that is already a host keeps the same host and its queue, now 15999 after the
    // one pop.
    device.streamer->addHost("peer");
    EXPECT_EQ(host->queue.size(), 15999u) << "adding a known host keeps its samples";
}

TEST(LiveVoiceStreamer, StartWhileStartedLeavesOneCaptureAndOnePlayer) {
    Device device;
    LoopbackVoiceSwitch network;
    network.attach("me", device.streamer);
    auto listener = std::make_shared<LiveVoiceStreamer>(kit::MemoryAudioDevice::create());
    // The listener gives sends to "peer" somewhere to land.
    network.attach("peer", listener);
    device.streamer->addHost("peer");
    device.streamer->start();
    device.streamer->start();

    // 1600 queued and one 800 request: a second mixer would have taken the other 800.
    device.queue("peer", constant(1600, 1000));
    EXPECT_EQ(device.audio->play(800), constant(800, 500));
    EXPECT_EQ(device.streamer->getHost("peer")->queue.size(), 800u) << "one mixer took samples, not two";

    // 640 samples is one frame; the tone test's 32000 samples make 50 of them.
    const Samples frame = constant(640, 100);
    EXPECT_EQ(device.audio->capture(frame.data(), frame.size()), 1u) << "one capture stream took the frame";
    network.waitForSent(1);
    // With one host each frame is sent once, so after two frames a second capture thread would
    // show as more than 2 sends.
    device.audio->capture(frame.data(), frame.size());
    network.waitForSent(2);
    EXPECT_EQ(network.sent(), 2u) << "one capture thread sent each frame once";
}

TEST(LiveVoiceStreamer, CarriesAToneBetweenTwoStreamers) {
    VoiceCall call;
    Samples tone(32000);
    for (std::size_t i = 0; i < tone.size(); ++i) {
        // A 300 Hz sine at amplitude 12000, sampled at 16000 per second, for two seconds.
        tone[i] = static_cast<std::int16_t>(12000 * std::sin(2 * M_PI * 300 * double(i) / 16000));
    }
    const Samples heard = call.talk(tone, 0);
    EXPECT_EQ(call.network.receiversOfSent(), std::vector<std::string>(32000 / 640, "bob"));
    EXPECT_EQ(call.network.messageIds(), std::set<std::uint64_t>{136329490});
    EXPECT_EQ(call.network.sendModes(),
              std::set<kit::P2PSwitchSendMode>{kit::P2PSwitchSendMode::DirectOrRelay});
    // A 12000 sine has an RMS of 8485; halved by the mixer, 4243.
    EXPECT_NEAR(rms(heard, 16000), 4243, 600);
}

TEST(LiveVoiceStreamer, IgnoresDatagramsFromStrangersWhileOffAndAfterStop) {
    VoiceCall call;
    auto& bob = *call.bob.streamer;
    bob.removeHost("alice");
    const Samples frame = constant(VoiceCall::kTickSamples, 5000);
    auto queued = [&] { return bob.getHost("alice")->queue.size(); };

    call.tick(frame.data());
    EXPECT_EQ(bob.getHost("alice"), nullptr) << "not a host of bob: dropped";

    bob.addHost("alice");
    bob.setEnabled(false);
    call.tick(frame.data());
    EXPECT_EQ(queued(), 0u) << "voice off";

    bob.setEnabled(true);
    call.tick(frame.data()); // 2400 samples captured: frames 0 to 2
    // Three frames of 640 make 1920 samples; less the 800 the speaker took, 1120 stay queued.
    const std::size_t afterSpeaker = 3 * 640 - VoiceCall::kTickSamples;
    EXPECT_EQ(queued(), afterSpeaker) << "the frames before ride along; the speaker took 800";

    bob.stop();
    call.tick(frame.data());
    // The count is unchanged after stop, so the datagram from this tick was not queued.
    EXPECT_EQ(queued(), afterSpeaker) << "stopped: no receive graph";
}

TEST(LiveVoiceStreamer, SendsToTheHostsItHasNow) {
    Device alice;
    LoopbackVoiceSwitch network;
    network.attach("alice", alice.streamer);
    auto bob = std::make_shared<LiveVoiceStreamer>(kit::MemoryAudioDevice::create());
    auto carol = std::make_shared<LiveVoiceStreamer>(kit::MemoryAudioDevice::create());
    network.attach("bob", bob);
    network.attach("carol", carol);
    alice.streamer->addHost("bob");
    alice.streamer->addHost("carol");
    alice.streamer->start();
    const Samples frame = constant(640, 5000);
    alice.audio->capture(frame.data(), frame.size());
    network.waitForSent(2);

    // Frames go out one after the other, each to every host: once the frame after the one that follows the
    // removal has gone to bob, everything sent for the one before has gone.
    alice.streamer->removeHost("carol");
    alice.audio->capture(frame.data(), frame.size());
    alice.audio->capture(frame.data(), frame.size());
    network.waitForSent(4);
    auto receivers = network.receiversOfSent();
    // Frame one goes to bob and carol and either send may come first, so only those two are
    // sorted; the later sends go only to bob.
    std::sort(receivers.begin(), receivers.begin() + 2);
    EXPECT_EQ(receivers, (std::vector<std::string>{"bob", "carol", "bob", "bob"}));
}

TEST(LiveVoiceStreamer, TwoPeersTalkingAtOnceAreBothHeard) {
    VoiceParty alice;
    VoiceParty carol;
    VoiceParty bob;
    LoopbackVoiceSwitch network;
    network.attach("alice", alice.streamer);
    network.attach("carol", carol.streamer);
    network.attach("bob", bob.streamer);
    alice.streamer->addHost("bob");
    carol.streamer->addHost("bob");
    bob.streamer->addHost("alice");
    bob.streamer->addHost("carol");
    for (auto* party : {&alice, &carol, &bob}) {
        party->streamer->start();
    }
    // Both number their frames from 0 at the same moment.
    const Samples frame = constant(640, 8000);
    for (std::size_t sent = 1; sent <= 10; ++sent) {
        alice.audio->capture(frame.data(), frame.size());
        // Waiting for each send before the next capture fixes the order: alice's frame, then
        // carol's, then delivery.
        network.waitForSent(2 * sent - 1);
        carol.audio->capture(frame.data(), frame.size());
        network.waitForSent(2 * sent);
        network.deliver();
    }
    // Each sender has its own queue, so equal frame numbers from two peers do not collide: 10
    // frames of 640 reach each.
    EXPECT_EQ(bob.streamer->getHost("alice")->queue.size(), 10u * 640);
    EXPECT_EQ(bob.streamer->getHost("carol")->queue.size(), 10u * 640);
}

TEST(LiveVoiceStreamer, APeerThatSwitchesVoiceOffAndOnIsHeardAgainAtOnce) {
    VoiceCall call;
    const Samples frame = constant(VoiceCall::kFrameSamples, 8000);
    auto fromAlice = call.bob.streamer->getHost("alice");
    auto sendFrames = [&](std::size_t count) {
        for (std::size_t i = 0; i < count; ++i) {
            // Each capture is followed by waiting for one more send and delivering it, so one
            // frame crosses per step.
            const std::size_t before = call.network.sent();
            call.alice.audio->capture(frame.data(), frame.size());
            call.network.waitForSent(before + 1);
            call.network.deliver();
        }
    };
    sendFrames(25); // one second of voice
    // 25 frames of 640 give 16000 samples.
    EXPECT_EQ(fromAlice->queue.size(), 16000u);
    // Clearing leaves only frames sent after the restart to be counted.
    fromAlice->queue.clear();

    call.alice.streamer->setEnabled(false);
    call.alice.streamer->stop();
    call.alice.streamer->start(); // her numbering starts again at 0
    call.alice.streamer->setEnabled(true);
    sendFrames(2);
    EXPECT_EQ(fromAlice->queue.size(), 2u * 640) << "her new frames 0 and 1 are not taken for old ones";
}
