// The peer list against a real switch and voice streamer: every listed peer is a host of both.
#include "lobby/ChatPeerConnectionManager.h"

#include "kit/MemoryAudioDevice.h"
#include "p2p/P2PSwitch.h"
#include "support/CoreApplication.h"
#include "voice/LiveVoiceStreamer.h"

#include <QSignalSpy>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

namespace {

class ChatPeerConnectionManagerTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() { testsupport::ensureCoreApplication(); }

    void SetUp() override {
        kit::P2PSwitchParam param;
        param.hostName = "ME";
        param.port = 0;
        param.interfaceNames = {"lo"};
        p2p = kit::P2PSwitch::create(param);
        ASSERT_TRUE(p2p);
        manager = std::make_unique<ChatPeerConnectionManager>(p2p, voice);
    }
    void TearDown() override { p2p->close(); }

    // Whether the name is a host of the switch and of the voice streamer; both must agree.
    bool isHostEverywhere(const std::string& name) {
        const bool inSwitch = p2p->getHost(name) != nullptr;
        const bool inVoice = voice->getHost(name) != nullptr;
        EXPECT_EQ(inSwitch, inVoice) << name;
        return inSwitch && inVoice;
    }
    QTimer* tickTimer() {
        const auto timers = manager->findChildren<QTimer*>();
        EXPECT_EQ(timers.size(), 1) << "one tick at a time";
        return timers.isEmpty() ? nullptr : timers.first();
    }

    kit::Ref<kit::P2PSwitch> p2p;
    const kit::Ref<LiveVoiceStreamer> voice =
        std::make_shared<LiveVoiceStreamer>(kit::MemoryAudioDevice::create());
    std::unique_ptr<ChatPeerConnectionManager> manager;
};

TEST_F(ChatPeerConnectionManagerTest, ReconcilingKeepsConfirmationsAndMirrorsTheSwitchAndVoice) {
    manager->setSessionIDs({"A", "B"});
    EXPECT_EQ(manager->getSessionIDs(), QStringList({"B", "A"}));
    EXPECT_TRUE(isHostEverywhere("A"));
    EXPECT_TRUE(isHostEverywhere("B"));

    manager->confirmPeer("B");
    manager->setSessionIDs({"B", "C", "C"});
    EXPECT_EQ(manager->getSessionIDs(), QStringList({"B", "C"}));
    EXPECT_FALSE(isHostEverywhere("A"));
    EXPECT_TRUE(isHostEverywhere("C"));
    EXPECT_TRUE(manager->isPeerConfirmed("B"));
    EXPECT_FALSE(manager->isPeerConfirmed("C"));
    EXPECT_EQ(manager->getConfirmedPeers().size(), 1);
    EXPECT_EQ(manager->getNotConfirmedPeers().first().sessionID, "C");

    manager->addSessionID("B");
    EXPECT_EQ(manager->getSessionIDs(), QStringList({"B", "C"}));
    EXPECT_TRUE(manager->isPeerConfirmed("B"));
    manager->confirmPeer("Z");
    EXPECT_FALSE(manager->isPeerConfirmed("Z"));
    EXPECT_FALSE(manager->findPeerById("Z"));

    // Our own name is listed, though the switch will not take it as a host.
    manager->addSessionID("ME");
    EXPECT_TRUE(manager->findPeerById("ME"));
    EXPECT_FALSE(p2p->getHost("ME"));

    // Removing a name nobody listed still takes it out of the switch and the voice streamer.
    p2p->addHost("STRAY");
    voice->addHost("STRAY");
    manager->removeSessionID("STRAY");
    EXPECT_FALSE(isHostEverywhere("STRAY"));
    manager->removeSessionID("C");
    EXPECT_EQ(manager->getSessionIDs(), QStringList({"B", "ME"}));
    EXPECT_FALSE(isHostEverywhere("C"));
}

// A member who said she left keeps her session in the switch, since a leave can be forged, until the room no
// longer lists her, she is kicked, or the lobby stops: then it goes.
TEST_F(ChatPeerConnectionManagerTest,
       ADepartedMembersSessionGoesWhenTheRoomDropsHerSheIsKickedOrTheLobbyStops) {
    const struct {
        const char* what;
        std::function<void(ChatPeerConnectionManager&)> then;
    } cases[] = {
        {"the room no longer lists her", [](ChatPeerConnectionManager& m) { m.setSessionIDs({"B"}, {"B"}); }},
        {"she is kicked", [](ChatPeerConnectionManager& m) { m.removeSessionID("A"); }},
        {"the lobby stops", [](ChatPeerConnectionManager& m) { m.stop(); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        manager->start();
        manager->setSessionIDs({"A", "B"});
        manager->departSessionID("A");
        EXPECT_TRUE(p2p->getHost("A")) << "kept for what she still sends";
        EXPECT_FALSE(manager->findPeerById("A"));
        // A look-up that still lists her keeps it.
        manager->setSessionIDs({"B"}, {"A", "B"});
        EXPECT_TRUE(p2p->getHost("A"));
        c.then(*manager);
        EXPECT_FALSE(p2p->getHost("A"));
        manager->stop();
    }
}

TEST_F(ChatPeerConnectionManagerTest, StopForgetsThePeersInTheSwitchAndVoiceToo) {
    manager->setSessionIDs({"A", "B"});
    manager->confirmPeer("A");
    manager->start();
    manager->stop();
    EXPECT_TRUE(manager->peersConnected().isEmpty());
    EXPECT_FALSE(isHostEverywhere("A"));
    EXPECT_FALSE(isHostEverywhere("B"));

    // Named again by the next lobby, a peer starts unconfirmed.
    manager->start();
    manager->setSessionIDs({"A"});
    EXPECT_FALSE(manager->isPeerConfirmed("A"));
    EXPECT_TRUE(isHostEverywhere("A"));
}

TEST_F(ChatPeerConnectionManagerTest, TicksAnnounceOnlyWithPeersAndFollowTheLobby) {
    ASSERT_TRUE(tickTimer());
    EXPECT_TRUE(tickTimer()->isActive());
    EXPECT_EQ(tickTimer()->interval(), ChatPeerConnectionManager::kFirstTickMillis);

    manager->start();
    manager->start();
    EXPECT_TRUE(tickTimer()->isActive());
    EXPECT_EQ(tickTimer()->interval(), ChatPeerConnectionManager::kLobbyTickMillis);

    QSignalSpy announcements(manager.get(), &ChatPeerConnectionManager::joinAnnouncementDue);
    manager->onTick();
    EXPECT_EQ(announcements.count(), 0) << "no peers, no announcement";
    manager->addSessionID("A");
    manager->onTick();
    EXPECT_EQ(announcements.count(), 1);

    manager->stop();
    EXPECT_FALSE(tickTimer()->isActive());
}

} // namespace
