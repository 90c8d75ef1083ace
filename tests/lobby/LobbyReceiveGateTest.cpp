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
            taken += gate.admit(sender) != LobbyReceiveGate::Admission::Dropped ? 1 : 0;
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

    // Senders the lobby does not list have a small allowance each, Ben now among them: a stranger's flood
    // leaves a newcomer's untouched, and a newcomer that the room lists starts with a peer's allowance.
    const int unlistedBurst = static_cast<int>(LobbyReceiveGate::kUnlistedBurst);
    EXPECT_EQ(admitted("BEN", 3), 3);
    EXPECT_EQ(admitted("STRANGER", 1000), unlistedBurst);
    EXPECT_EQ(admitted("NEWCOMER", 1000), unlistedBurst);
    gate.setPeers({"ANN", "NEWCOMER"});
    EXPECT_EQ(admitted("NEWCOMER", 1), 1);
    EXPECT_EQ(gate.admit("STRANGER"), LobbyReceiveGate::Admission::Dropped);
    EXPECT_EQ(gate.admit("BEN"), LobbyReceiveGate::Admission::FromUnlisted);
    EXPECT_EQ(gate.admit("NEWCOMER"), LobbyReceiveGate::Admission::FromPeer);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[2], "P2P Dropped " + std::to_string(1000 - unlistedBurst) +
                            " lobby messages from NEWCOMER: more than the lobby takes");
}

TEST_F(LobbyReceiveGateTest, StrangersAreRememberedUpToABoundAndTheLongestUnheardIsForgottenFirst) {
    // A stranger that floods stays remembered with its allowance used up while many names come and go: it
    // gets no more than its rate gives back, never a fresh burst.
    const int burst = static_cast<int>(LobbyReceiveGate::kUnlistedBurst);
    EXPECT_EQ(admitted("FLOODER", 1000), burst);
    int flooderTaken = 0;
    for (int name = 0; name < 3 * LobbyReceiveGate::kMaxUnlistedSenders; ++name) {
        clock->advanceMillis(1);
        EXPECT_EQ(admitted(QStringLiteral("NAME-%1").arg(name), 1), 1);
        flooderTaken += admitted("FLOODER", 1);
    }
    EXPECT_LE(flooderTaken, 2);
    EXPECT_EQ(gate.unlistedSenders(), LobbyReceiveGate::kMaxUnlistedSenders);
}

} // namespace
