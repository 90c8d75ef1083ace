/*
 * Exercises the kit audio pieces against in-memory and WAV-file devices. The recorder is checked
 * for reading whole packets from a bounded buffer, and the player buffer for pulling only what the
 * speaker lacks from a listener. The system device is checked for its log message when absent, and
 * WavFile and WavFileAudioDevice for round trips of 16 kHz mono samples. ScriptedListener plays
 * the listener so the sizes the player asks for can be checked.
 */
#include "kit/AudioPlayer.h"
#include "kit/AudioRecorder.h"
#include "kit/Logger.h"
#include "kit/MemoryAudioDevice.h"
#include "kit/WavFile.h"
#include "kit/WavFileAudioDevice.h"

#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>
#include <numeric>
#include <string>
#include <vector>

namespace {

using Samples = std::vector<std::int16_t>;

Samples ramp(std::size_t count, std::int16_t first = 0) {
    // Consecutive values from first, e.g. ramp(3, 5) is {5, 6, 7}, so any dropped or reordered
    // sample shows up in a comparison.
    Samples samples(count);
    std::iota(samples.begin(), samples.end(), first);
    return samples;
}

std::string tempPath(const std::string& name) {
    // The process id in the name keeps parallel test runs from sharing a file.
    return (std::filesystem::temp_directory_path() / (name + "-" + std::to_string(::getpid()) + ".wav"))
        .string();
}

// Writes whatever it is asked for from a script of values, and remembers the requests.
class ScriptedListener : public kit::Referable, public kit::IAudioPlayerBufferListener {
public:
    void onPlayAudio(kit::AudioPlayerBuffer* buffer, std::size_t samplesCount) override {
        requests.push_back(samplesCount);
        // Writing extra samples beyond the request lets the test see that the buffer keeps the
        // surplus and asks only for the shortfall next time.
        const Samples samples(samplesCount + extra, value);
        buffer->write(samples.data(), samples.size());
    }
    std::int16_t value = 0;
    std::size_t extra = 0;
    std::vector<std::size_t> requests;
};

} // namespace

TEST(AudioRecorder, ReadsWholePacketsOfWhatWasCapturedAndSignalsItsEvent) {
    auto device = kit::MemoryAudioDevice::create();
    kit::AudioRecorderParam param;
    param.device = device;
    param.bufferLengthMillis = 100; // 1600 samples
    param.event = std::make_shared<kit::Event>();
    auto recorder = kit::AudioRecorder::create(param);
    ASSERT_TRUE(recorder);

    const auto captured = ramp(800);
    device->capture(captured.data(), captured.size());
    EXPECT_TRUE(param.event->wait(0));
    Samples packet(640);
    ASSERT_TRUE(recorder->read(packet.data(), packet.size()));
    EXPECT_EQ(packet, ramp(640));
    // A read needs the whole count: with 160 samples held, a request for 640 fails instead of
    // returning part.
    EXPECT_FALSE(recorder->read(packet.data(), packet.size())) << "160 samples are not a packet";

    // 160 left plus 2000 new makes 2160, while the buffer holds 1600. The oldest 560 are dropped:
    // the 160 leftovers (640..799) and 1000..1399, leaving 1400..2999.
    const auto more = ramp(2000, 1000); // with the 160 left, more than the buffer holds: the oldest go
    device->capture(more.data(), more.size());
    Samples all(1600);
    ASSERT_TRUE(recorder->read(all.data(), all.size()));
    EXPECT_EQ(all, ramp(1600, 1400));

    recorder->stop();
    device->capture(captured.data(), captured.size());
    EXPECT_FALSE(recorder->read(packet.data(), 1)) << "a stopped recorder captures nothing";
}

TEST(AudioPlayerBuffer, AsksItsListenerForWhatTheSpeakerLacks) {
    auto device = kit::MemoryAudioDevice::create();
    auto listener = std::make_shared<ScriptedListener>();
    kit::AudioPlayerBufferParam param;
    param.listener = listener.get();
    param.listenerRef = listener;
    auto buffer = kit::AudioPlayer::create(device)->createBuffer(param);
    ASSERT_TRUE(buffer);

    listener->value = 7;
    listener->extra = 100;
    EXPECT_EQ(device->play(800), Samples(800, 7));
    EXPECT_EQ(device->play(800), Samples(800, 7));
    // The first play asks for 800 and receives 900. The second uses the 100 kept and asks for only
    // 700.
    EXPECT_EQ(listener->requests, (std::vector<std::size_t>{800, 700})) << "the 100 extra were queued";

    buffer->stop();
    EXPECT_EQ(device->play(10), Samples(10, 0)) << "stopped: silence";
    buffer->start();
    listener.reset();
    // The 100 extra from the second request stayed queued through stop and start, and play after
    // the listener is dropped.
    EXPECT_EQ(device->play(100), Samples(100, 7)) << "what was queued still plays";
    EXPECT_EQ(device->play(10), Samples(10, 0)) << "the listener is gone: silence";
}

TEST(AudioDevices, TheSystemDeviceIsEitherThereOrSaysWhatToStart) {
    std::vector<std::string> lines;
    // The sink collects log lines only while the recorder is created, and is reset before any
    // assertion can return early.
    kit::setLogSink([&](std::string_view, std::string_view message) { lines.emplace_back(message); });
    kit::AudioRecorderParam param;
    auto recorder = kit::AudioRecorder::create(param);
    kit::setLogSink({});
    if (recorder) {
        GTEST_SKIP() << "this machine has a microphone";
    }
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines.back().find("start the sound server"), std::string::npos) << lines.back();
}

TEST(WavFile, WritesAndReadsBackMonoSamplesAndRefusesOtherRates) {
    const std::string path = tempPath("veltrano-wav");
    std::string error;
    {
        auto file = kit::WavFile::create(path, 16000, error);
        ASSERT_TRUE(file) << error;
        const auto samples = ramp(300, -150);
        EXPECT_TRUE(file->append(samples.data(), samples.size()));
    }
    const auto read = kit::WavFile::read(path, 16000, error);
    ASSERT_TRUE(read) << error;
    EXPECT_EQ(*read, ramp(300, -150));

    // The file holds 16000 Hz samples, so asking for 48000 fails with a message that points to
    // sox.
    EXPECT_FALSE(kit::WavFile::read(path, 48000, error));
    EXPECT_NE(error.find("sox"), std::string::npos) << error;
    EXPECT_FALSE(kit::WavFile::read(path + ".missing", 16000, error));
    EXPECT_NE(error.find("Can not read"), std::string::npos) << error;
    std::remove(path.c_str());
}

TEST(WavFileAudioDevice, CapturesItsInputFileAndWritesWhatIsPlayed) {
    const std::string input = tempPath("veltrano-in");
    const std::string output = tempPath("veltrano-out");
    std::string error;
    {
        auto file = kit::WavFile::create(input, 16000, error);
        const auto samples = ramp(1600, 1);
        file->append(samples.data(), samples.size());
    }
    {
        // At 16000 Hz, 20 ms frames are 320 samples. The device lives in its own scope so it is
        // destroyed before its output file is read back.
        auto device = kit::WavFileAudioDevice::create(input, output, 16000, 20);
        ASSERT_TRUE(device);
        kit::AudioRecorderParam param;
        param.device = device;
        param.event = std::make_shared<kit::Event>();
        auto recorder = kit::AudioRecorder::create(param);
        ASSERT_TRUE(recorder);
        Samples captured(1600);
        // Reads fail until a whole 1600 samples have been captured, so the loop waits on the
        // recorder's event between attempts.
        while (!recorder->read(captured.data(), captured.size())) {
            param.event->wait();
        }
        EXPECT_EQ(captured, ramp(1600, 1));
    }
    const auto written = kit::WavFile::read(output, 16000, error);
    ASSERT_TRUE(written) << error;
    EXPECT_GE(written->size(), 1600u) << "silence was written while nothing played";
    // The output length must be a multiple of 320 samples, i.e. only whole 20 ms frames.
    EXPECT_EQ(written->size() % 320, 0u) << "whole 20 ms frames";

    // A missing input file makes create fail.
    EXPECT_FALSE(kit::WavFileAudioDevice::create(input + ".missing", ""));
    std::remove(input.c_str());
    std::remove(output.c_str());
}
