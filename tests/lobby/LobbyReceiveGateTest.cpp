// The receive thread's allowances, on a clock moved by hand.
#include "lobby/LobbyReceiveGate.h"

#include "kit/Logger.h"
#include "support/ManualClockSource.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

class LobbyReceiveGateTest : public ::testing::Test {
protected:
    void SetUp() override {
        kit::setLogSink([this](std::string_view tag, std::string_view message) {
            lines.push_back(std::string(tag) + " " + std::string(message));
        });
    }
    void TearDown() override { kit::setLogSink({}); }

    // How many of count messages from the sender go on.
    int admitted(const QString& sender, int count) {
        int taken = 0;
        for (int i = 0; i < count; ++i)
            taken += gate.admit(sender) ? 1 : 0;
        return taken;
    }

    const kit::Ref<testsupport::ManualClockSource> clock = std::make_shared<testsupport::ManualClockSource>();
    LobbyReceiveGate gate{clock};
    std::vector<std::string> lines;
};

TEST_F(LobbyReceiveGateTest, EachPeerHasItsOwnAllowanceAndARunOfDropsIsOneLogLine) {
    const int burst = static_cast<int>(LobbyReceiveGate::kBurst);
    gate.setPeers({"ANN", "BEN"});

    // A flood from Ann takes her burst and no more; Ben's allowance is untouched by it.
    EXPECT_EQ(admitted("ANN", 1000), burst);
    EXPECT_EQ(admitted("BEN", 1), 1);
    EXPECT_TRUE(lines.empty()) << "the run is counted, not logged message by message";

    // Her allowance comes back at her rate, up to the burst; the run ends with one line that counts it.
    clock->advanceMillis(100);
    EXPECT_EQ(admitted("ANN", 1), 1);
    EXPECT_EQ(admitted("ANN", 1), static_cast<int>(LobbyReceiveGate::kMessagesPerSecond / 10) - 1);
    clock->advanceMillis(10'000);
    EXPECT_EQ(admitted("ANN", 1000), burst);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0], "P2P Dropped " + std::to_string(1000 - burst) +
                            " lobby messages from ANN: more than the lobby takes");

    // A list that still names her keeps her allowance used up; a peer that goes reports its open run.
    gate.setPeers({"ANN", "BEN"});
    EXPECT_EQ(admitted("ANN", 1), 0);
    gate.drop("BEN");
    gate.setPeers({"ANN"});
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1], "P2P Dropped 1 lobby messages from BEN: more than the lobby takes");

    // Senders the lobby does not list share one small allowance, Ben now among them.
    EXPECT_EQ(admitted("BEN", 3) + admitted("STRANGER", 1000),
              static_cast<int>(LobbyReceiveGate::kUnlistedBurst));
    clock->advanceMillis(1000);
    EXPECT_EQ(admitted("OTHER-STRANGER", 1), 1);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[2], "P2P Dropped " +
                            std::to_string(1003 - static_cast<int>(LobbyReceiveGate::kUnlistedBurst)) +
                            " lobby messages from senders not in the room: more than the lobby takes");
}

} // namespace
