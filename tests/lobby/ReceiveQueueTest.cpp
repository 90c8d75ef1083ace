#include "LobbyFixture.h"

#include <thread>

namespace {

class ReceiveQueueTest : public LobbyFixture {
protected:
    // Feeds the payload to the controller from a thread of its own, as the switch's receive thread does.
    static void receiveOnOtherThread(ChatController& controller, const QByteArray& payload, int times,
                                     const std::string& senderPrefix = "SENDER-") {
        std::thread receiver([&] {
            for (int index = 0; index < times; ++index) {
                const std::string sender = senderPrefix + std::to_string(index);
                controller.onReceivedMessage(reinterpret_cast<const std::uint8_t*>(payload.constData()),
                                             static_cast<std::uint32_t>(payload.size()), sender.c_str(),
                                             false);
            }
        });
        receiver.join();
    }
};

TEST_F(ReceiveQueueTest, WithoutALobbyNothingWaitsAndAFloodIsCutAtTheBound) {
    ChatController& controller = addController();
    RecordingDelegate& delegate = delegateOf(controller);
    const QByteArray text = R"({"fromName": "Eve", "to": "All", "message": "hi", "isComingMsg": false})";

    receiveOnOtherThread(controller, text, 10);
    EXPECT_EQ(controller.pendingMessages(), 0) << "dropped on the receive thread";

    controller.startCommunication();
    QStringList senders;
    for (int index = 0; index < ChatController::kMaxPendingMessages + 50; ++index)
        senders.append(QStringLiteral("SENDER-%1").arg(index));
    controller.setSessionIDs(senders);
    receiveOnOtherThread(controller, text, ChatController::kMaxPendingMessages + 50);
    EXPECT_EQ(controller.pendingMessages(), ChatController::kMaxPendingMessages);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
    EXPECT_EQ(controller.pendingMessages(), 0);
    EXPECT_EQ(delegate.deliveries.size(), std::size_t(ChatController::kMaxPendingMessages));

    // Once the main thread has caught up, messages are taken again; those queued when the lobby closes are
    // not delivered.
    receiveOnOtherThread(controller, text, 3);
    controller.stopCommunication();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
    EXPECT_EQ(controller.pendingMessages(), 0);
    EXPECT_EQ(delegate.deliveries.size(), std::size_t(ChatController::kMaxPendingMessages));
}

TEST_F(ReceiveQueueTest, OfStrangersOnlyJoinsWaitAndApartFromThePeersMessages) {
    ChatController& controller = addController();
    RecordingDelegate& delegate = delegateOf(controller);
    const QByteArray text = R"({"fromName": "Eve", "to": "All", "message": "hi", "isComingMsg": false})";
    const QByteArray join = R"({"messageType": 1, "fromName": "Eve", "to": "All", "message": "joined"})";
    controller.startCommunication();
    controller.setSessionIDs({"PEER-0"});

    // Texts and joins from many names the lobby does not list: no text waits, and the joins that wait do not
    // take the peers' places.
    receiveOnOtherThread(controller, text, 1000, "TEXTER-");
    receiveOnOtherThread(controller, join, 1000, "JOINER-");
    EXPECT_EQ(controller.pendingMessages(), 0);
    receiveOnOtherThread(controller, text, 1, "PEER-");
    EXPECT_EQ(controller.pendingMessages(), 1);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
    EXPECT_EQ(controller.waitingJoins(), ChatController::kMaxPendingUnlistedJoins);
    ASSERT_EQ(delegate.deliveries.size(), 1u);
    EXPECT_EQ(delegate.deliveries[0].fromID, "PEER-0");
}

} // namespace
