#include "LobbyFixture.h"
#include "support/ManualClockSource.h"
#include "support/QueuedCallCounter.h"

#include <QSignalSpy>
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
    controller.setReceiveClock(std::make_shared<testsupport::ManualClockSource>());
    RecordingDelegate& delegate = delegateOf(controller);
    QSignalSpy lookUps(&controller, &ChatController::unlistedJoin);
    const QByteArray text = R"({"fromName": "Eve", "to": "All", "message": "hi", "isComingMsg": false})";
    const QByteArray join = R"({"messageType": 1, "fromName": "Eve", "to": "All", "message": "joined"})";
    controller.startCommunication();
    controller.setSessionIDs({"PEER-0"});

    // Texts and joins from many names the lobby does not list: no text waits, the joins wait on the receive
    // thread for the room, and the main thread hears of them once.
    receiveOnOtherThread(controller, text, 500, "TEXTER-");
    receiveOnOtherThread(controller, join, 500, "JOINER-");
    EXPECT_EQ(controller.pendingMessages(), 0);
    receiveOnOtherThread(controller, text, 1, "PEER-");
    EXPECT_EQ(controller.pendingMessages(), 1);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
    EXPECT_EQ(controller.waitingJoins(), 500);
    EXPECT_EQ(lookUps.count(), 1);
    ASSERT_EQ(delegate.deliveries.size(), 1u);
    EXPECT_EQ(delegate.deliveries[0].fromID, "PEER-0");
}

TEST_F(ReceiveQueueTest, StrangersCyclingNamesReachTheMainThreadAsRarelyHoweverManyNames) {
    ChatController& controller = addController();
    const auto clock = std::make_shared<testsupport::ManualClockSource>();
    controller.setReceiveClock(clock);
    // Every call queued to the controller: what reaches the main thread.
    testsupport::QueuedCallCounter calls;
    controller.installEventFilter(&calls);
    // The look-ups asked for are answered at once by a room that lists none of the senders.
    int lookUps = 0;
    QObject::connect(&controller, &ChatController::unlistedJoin, &controller, [&] {
        ++lookUps;
        controller.setSessionIDs({});
    });
    const QByteArray join = R"({"messageType": 1, "fromName": "Eve", "to": "All", "message": "joined"})";

    // Five seconds of joins from names cycled round, in slices of 10 ms that the receive thread takes in a
    // row before the main thread catches up.
    struct Case {
        int names;
        int perSecond;
    };
    const Case cases[] = {{200, 2000}, {257, 2000}, {300, 1000}, {1000, 20000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.names);
        controller.startCommunication();
        calls.count = 0;
        lookUps = 0;
        int sent = 0;
        for (int slice = 0; slice < 500; ++slice) {
            std::thread receiver([&] {
                for (int index = 0; index < c.perSecond / 100; ++index, ++sent) {
                    const std::string sender = "STRANGER-" + std::to_string(sent % c.names);
                    controller.onReceivedMessage(reinterpret_cast<const std::uint8_t*>(join.constData()),
                                                 static_cast<std::uint32_t>(join.size()), sender.c_str(),
                                                 true);
                }
            });
            receiver.join();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
            clock->advanceMillis(10);
        }
        controller.stopCommunication();
        // The room is looked up once a second, and the main thread hears of the flood at most twice a
        // second, the same for every number of names.
        EXPECT_GE(lookUps, 5);
        EXPECT_LE(lookUps, 6);
        EXPECT_LE(calls.count, 2 * 5 + 1);
        EXPECT_TRUE(delegateOf(controller).deliveries.empty());
    }
}

} // namespace
