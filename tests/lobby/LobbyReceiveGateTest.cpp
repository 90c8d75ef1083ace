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

    // Senders the lobby does not list, Ben now among them, are read a few times a second each: a stranger's
    // flood leaves a newcomer's messages untouched, and a newcomer that the room lists has a peer's
    // allowance.
    const int reads = LobbyReceiveGate::kReadsPerStranger;
    EXPECT_EQ(gate.admit("BEN"), LobbyReceiveGate::Admission::FromStranger);
    EXPECT_EQ(admitted("STRANGER", 1000), reads);
    EXPECT_EQ(admitted("NEWCOMER", 1000), reads);
    gate.setPeers({"ANN", "NEWCOMER"});
    EXPECT_EQ(admitted("NEWCOMER", 1000), burst);
    EXPECT_EQ(gate.admit("STRANGER"), LobbyReceiveGate::Admission::Dropped);
    clock->advanceMillis(1000);
    EXPECT_EQ(gate.admit("STRANGER"), LobbyReceiveGate::Admission::FromStranger);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[2], "P2P Dropped " + std::to_string(2 * (1000 - reads) + 1) +
                            " lobby messages from senders the lobby does not list");
}

TEST_F(LobbyReceiveGateTest, StrangersJoinsWaitForTheRoomOnePerSenderAndBoundedInTotal) {
    // Up to more names in a second than the gate reads: each is read a few times, a join of each waits, one
    // per sender and only so many in all, and the main thread hears of them once.
    struct Case {
        int names;
        int perSecond;
    };
    const Case cases[] = {{200, 2000}, {LobbyReceiveGate::kMaxStrangersPerSecond + 1, 20000}, {5000, 20000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.names);
        gate.clearJoins();
        clock->advanceMillis(1000);
        int read = 0;
        int knocks = 0;
        for (int sent = 0; sent < c.perSecond; ++sent) {
            const QString sender = QStringLiteral("NAME-%1").arg(sent % c.names);
            if (gate.admit(sender) == LobbyReceiveGate::Admission::FromStranger) {
                ++read;
                knocks += gate.holdJoin(sender, "join") ? 1 : 0;
            }
        }
        EXPECT_EQ(read, std::min(c.names, LobbyReceiveGate::kMaxStrangersPerSecond) *
                            LobbyReceiveGate::kReadsPerStranger);
        EXPECT_EQ(gate.waitingJoins(), std::min(c.names, LobbyReceiveGate::kMaxWaitingJoins));
        EXPECT_EQ(knocks, 1);
    }

    // The room looked up after the joins came decides them: the listed sender's is handed on, in the order
    // the joins came; those that came after the look-up was asked for wait for the next one, and the main
    // thread hears of the first of them at once.
    gate.clearJoins();
    clock->advanceMillis(1000);
    EXPECT_TRUE(gate.holdJoin("STRANGER", "stranger's"));
    EXPECT_FALSE(gate.holdJoin("NEWCOMER", "newcomer's"));
    EXPECT_FALSE(gate.holdJoin("GUEST", "guest's"));
    gate.roomLookedUp();
    EXPECT_TRUE(gate.holdJoin("LATE", "late"));
    EXPECT_FALSE(gate.holdJoin("LATE", "late again")) << "told already";
    const QList<LobbyReceiveGate::Join> listed = gate.joinsListedIn({"GUEST", "NEWCOMER"});
    ASSERT_EQ(listed.size(), 2);
    EXPECT_EQ(listed[0].sender, "NEWCOMER");
    EXPECT_EQ(listed[0].payload, "newcomer's");
    EXPECT_EQ(listed[1].sender, "GUEST");
    EXPECT_EQ(gate.waitingJoins(), 1) << "the late one";
    EXPECT_FALSE(gate.lookedUpSinceJoinOf("LATE"));
    gate.roomLookedUp();
    EXPECT_TRUE(gate.lookedUpSinceJoinOf("LATE"));
    EXPECT_FALSE(gate.lookedUpSinceJoinOf("STRANGER"));
    EXPECT_FALSE(gate.holdJoin("TOO-LARGE", QByteArray(LobbyReceiveGate::kMaxJoinBytes + 1, 'x')));
    EXPECT_EQ(gate.waitingJoins(), 1);
}

TEST_F(LobbyReceiveGateTest, AStrangersRepeatedJoinKeepsThePlaceOfItsFirst) {
    // Ann's join comes first, strangers' joins fill every place but the last, Bea's takes that one.
    const int places = LobbyReceiveGate::kMaxWaitingJoins;
    const auto stranger = [](int index) { return QStringLiteral("STRANGER-%1").arg(index); };
    gate.holdJoin("ANN", "ann's first");
    for (int index = 0; index < places - 2; ++index)
        gate.holdJoin(stranger(index), "stranger's");
    gate.holdJoin("BEA", "bea's");
    gate.roomLookedUp();

    // While the look-up is under way every one of them joins again, Ann last: a repeat takes no other
    // place, passes no join that came before it, and is answered by the look-up asked after the first.
    for (int index = 0; index < places - 2; ++index)
        gate.holdJoin(stranger(index), "stranger's again");
    gate.holdJoin("BEA", "bea's again");
    gate.holdJoin("ANN", "ann's again");
    EXPECT_EQ(gate.waitingJoins(), places);
    const QList<LobbyReceiveGate::Join> listed = gate.joinsListedIn({"BEA", "ANN"});
    ASSERT_EQ(listed.size(), 2);
    EXPECT_EQ(listed[0].sender, "ANN");
    EXPECT_EQ(listed[0].payload, "ann's first");
    EXPECT_EQ(listed[1].sender, "BEA");
    EXPECT_EQ(gate.waitingJoins(), 0) << "the strangers' joins went with the answer to the look-up";

    // So the places are free for the next newcomer.
    gate.holdJoin("CID", "cid's");
    EXPECT_EQ(gate.waitingJoins(), 1);
}

// A member whom the room lists and whose leave came (a forged one, say) is told apart before the strangers'
// total: a flood of names that fills every place crowds out neither her reads nor her waiting message.
TEST_F(LobbyReceiveGateTest, AFloodOfStrangersCrowdsOutNoLeaver) {
    gate.setPeers({"HOST"}, {"ANN"});
    clock->advanceMillis(1000);
    for (int sent = 0; sent < 4 * LobbyReceiveGate::kMaxStrangersPerSecond; ++sent) {
        const QString sender = QStringLiteral("NAME-%1").arg(sent);
        if (gate.admit(sender) == LobbyReceiveGate::Admission::FromStranger)
            gate.holdJoin(sender, "join");
    }
    ASSERT_EQ(gate.waitingJoins(), LobbyReceiveGate::kMaxWaitingJoins);
    ASSERT_EQ(gate.admit("LATE-STRANGER"), LobbyReceiveGate::Admission::Dropped);

    EXPECT_EQ(gate.admit("ANN"), LobbyReceiveGate::Admission::FromLeaver);
    gate.holdJoin("ANN", "ann's text");
    EXPECT_EQ(gate.admit("ANN"), LobbyReceiveGate::Admission::FromLeaver);
    EXPECT_EQ(gate.admit("ANN"), LobbyReceiveGate::Admission::Dropped) << "still read a few times a second";
    gate.roomLookedUp();
    const QList<LobbyReceiveGate::Join> listed = gate.joinsListedIn({"HOST", "ANN"});
    ASSERT_EQ(listed.size(), 1);
    EXPECT_EQ(listed[0].payload, "ann's text");
}

} // namespace
