#include "kit/WavFile.h"
#include "support/SpeechSamples.h"
#include "support/SwitchVoiceNetwork.h"
#include "support/VoiceCall.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

// Real speech from espeak-ng goes through two streamers joined by the loopback switch, with random loss, and
// through two real switches. Every frame rides in its own datagram and again in the next three, so a frame
// is lost exactly when all four of those datagrams are: the seeded loss says which frames that leaves lost
// (about p^4 of them at loss p); what bob hears must still match what alice said.

namespace {

using testsupport::bestLag;
using testsupport::correlation;
using testsupport::Samples;

struct Workspace {
    std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("veltrano-speech-" + std::to_string(::getpid()));
    Workspace() { std::filesystem::create_directories(dir); }
    ~Workspace() { std::filesystem::remove_all(dir); }
    std::string path(const std::string& name) const { return (dir / name).string(); }
};

struct Alignment {
    long delay = 0;      // samples from alice's microphone to bob's speaker
    double whole = 0;    // correlation of the whole utterance at that delay
    double windowed = 0; // mean over 200 ms windows, each aligned on its own (a lost frame shifts the rest)
};

Alignment align(const Samples& said, const Samples& heard) {
    Alignment result;
    result.delay = bestLag(said, heard, 0, said.size(), 0, 4000);
    result.whole = correlation(said, heard, 0, said.size(), result.delay);
    constexpr std::size_t window = 3200;
    double sum = 0;
    int windows = 0;
    for (std::size_t from = 0; from + window <= said.size(); from += window) {
        double energy = 0;
        for (std::size_t i = from; i < from + window; ++i) {
            energy += double(said[i]) * said[i];
        }
        if (std::sqrt(energy / window) < 1000) {
            continue; // a pause: nothing to compare
        }
        const long lag = bestLag(said, heard, from, window, result.delay - 1000, result.delay + 1000);
        sum += correlation(said, heard, from, window, lag);
        ++windows;
    }
    result.windowed = windows > 0 ? sum / windows : 0;
    return result;
}

// The datagrams that carry each frame: its own and the next three.
constexpr std::size_t kCopiesOfAFrame = 4;

// The frames that no datagram carrying them brought, given which datagrams were lost in sending order.
std::size_t countFramesLostInEveryCopy(const std::vector<bool>& lost) {
    std::size_t count = 0;
    for (std::size_t frame = 0; frame < lost.size(); ++frame) {
        const auto copies = lost.begin() + static_cast<long>(frame);
        const auto end = lost.begin() + static_cast<long>(std::min(lost.size(), frame + kCopiesOfAFrame));
        count += std::all_of(copies, end, [](bool lostCopy) { return lostCopy; }) ? 1 : 0;
    }
    return count;
}

double rmsDecibels(const std::string& soxStats) {
    const auto at = soxStats.find("RMS lev dB");
    return at == std::string::npos ? 0 : std::stod(soxStats.substr(at + 10));
}

class Speech : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        said = testsupport::speech(workspace.dir.string(), error);
        ASSERT_GT(said.size(), 16000u) << "espeak-ng and sox make the speech; run scripts/setup. " << error;
        saidRms = rmsDecibels(testsupport::runCommand("sox '" + workspace.path("speech.wav") + "' -n stats"));
    }

    // What bob heard of the speech alice said in the call is reported with sox's statistics and checked: the
    // frames lost against those whose every copy the network lost, the correlation with what she said, and
    // the level, 6 dB down because the mixer plays every peer at half amplitude.
    template <class Call>
    void expectHeard(const std::string& name, const Call& call, const Samples& heard, double loss,
                     std::size_t framesLostInEveryCopy, double minWholeCorrelation) {
        const Alignment alignment = align(said, heard);
        const double promisedLost = std::pow(loss, kCopiesOfAFrame);
        const double lost = 1 - call.recoveredShare();

        std::string error;
        const std::string out = workspace.path("heard-" + name + ".wav");
        auto file = kit::WavFile::create(out, 16000, error);
        ASSERT_TRUE(file) << error;
        file->append(heard.data(), heard.size());
        file.reset();
        const std::string stats = testsupport::runCommand("sox '" + out + "' -n stats");
        const double heardRms = rmsDecibels(stats);

        std::printf(
            "%s, loss %2.0f %%: %zu frames, recovered %.4f (lost %.4f, %zu frames lost in every copy, "
            "repetition promises about %.4f), delay %ld samples (%.1f ms), correlation whole %.3f, windowed "
            "%.3f, RMS %.2f dB against %.2f dB said\n%s",
            name.c_str(), loss * 100, call.framesSent(), call.recoveredShare(), lost, framesLostInEveryCopy,
            promisedLost, alignment.delay, alignment.delay / 16.0, alignment.whole, alignment.windowed,
            heardRms, saidRms, stats.c_str());

        EXPECT_EQ(call.framesSent() - call.framesRecovered(), framesLostInEveryCopy) << name;
        EXPECT_GE(alignment.whole, minWholeCorrelation) << name;
        EXPECT_GE(alignment.windowed, 0.9) << name;
        EXPECT_NEAR(heardRms, saidRms - 6.02 + 10 * std::log10(double(said.size()) / double(heard.size())),
                    2.0)
            << name << "\n"
            << stats;
    }

    Workspace workspace;
    Samples said;
    double saidRms = 0;
};

} // namespace

TEST_F(Speech, ThroughTwoStreamersWithLoss) {
    struct Case {
        double loss;
        double
            minWholeCorrelation; // a late frame makes bob's queue run dry and shifts the rest of the speech
    };
    for (const Case& c : {Case{0.0, 0.9}, Case{0.1, 0.3}, Case{0.3, 0.3}}) {
        VoiceCall call(c.loss, 20261214);
        const Samples heard = call.talk(said);
        expectHeard("loopback-" + std::to_string(int(c.loss * 100)), call, heard, c.loss,
                    countFramesLostInEveryCopy(call.network.losses()), c.minWholeCorrelation);
    }
}

// The same speech through two real switches on loopback ports: the voice messages go out of alice's switch
// and come in on bob's receive thread, all of them.
TEST_F(Speech, ThroughTwoRealSwitches) {
    BasicVoiceCall<SwitchVoiceNetwork> call;
    ASSERT_EQ(call.network.failure(), "");
    const Samples heard = call.talk(said);
    expectHeard("switches", call, heard, 0, 0, 0.9);
    EXPECT_EQ(call.network.failure(), "");
    EXPECT_EQ(call.recoveredShare(), 1.0);
}
