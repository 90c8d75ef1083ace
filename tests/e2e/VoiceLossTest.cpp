// Voice between two players through NAT while Bea's router loses datagrams on the way to her: each frame
// rides in its own datagram and the next three, so what she hears must still match what Alex said.

#include "TwoPlayerFixture.h"

#include <cstdio>
#include <numeric>

namespace {

struct Loss {
    const char* name;
    const char* expression; // nftables: which datagrams towards Bea are dropped
    bool mustHold;          // every voiced 200 ms window (at least 90 % of them) correlates at least 0.9
};

class VoiceLossTest : public TwoPlayerFixture, public testing::WithParamInterface<Loss> {
protected:
    void SetUp() override { startLab(netns::NatLab::Mapping::PortPreserving); }
};

TEST_P(VoiceLossTest, SpeechThroughALossyRouterStillMatches) {
    const Loss loss = GetParam();
    const QString topic = QStringLiteral("Lossy Island");
    signIn();
    hostServer(topic);
    joinServer(topic);
    waitFor(*alex, "wait", kStepSeconds, QStringLiteral("A new user Bea joined"));
    ASSERT_FALSE(HasFailure());
    ASSERT_TRUE(lab->dropTowardsB(loss.expression));
    speak();
    const HeardSpeech heard = heardByBea();
    const double mean =
        heard.windows.empty()
            ? 0
            : std::accumulate(heard.windows.begin(), heard.windows.end(), 0.0) / double(heard.windows.size());
    std::printf(
        "[e2e] voice through %s: %zu voiced windows, %.0f %% correlate >= 0.9, mean %.3f, lowest %.3f\n",
        loss.name, heard.windows.size(), heard.shareAtLeast(0.9) * 100, mean, heard.lowest());
    ASSERT_FALSE(heard.windows.empty());
    if (loss.mustHold) {
        EXPECT_GE(heard.shareAtLeast(0.9), 0.9) << loss.name << ", lowest window " << heard.lowest();
    }
}

// About 25 voice datagrams a second go to Bea, so 5 of every 25 in a row is one burst of 5 a second. A burst
// of 5 loses every copy of 2 frames (80 ms), which the window around it cannot hide: that case is reported,
// not required.
INSTANTIATE_TEST_SUITE_P(Losses, VoiceLossTest,
                         testing::Values(Loss{"random10", "numgen random mod 100 < 10", true},
                                         Loss{"random30", "numgen random mod 100 < 30", false},
                                         Loss{"burst5", "numgen inc mod 25 < 5", false}),
                         [](const testing::TestParamInfo<Loss>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
