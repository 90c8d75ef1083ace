// The lobby screen's conversation: sending, receiving, the host's controls, permissions and leaving, with the
// other players on lobby controllers of their own.

#include "LobbyScreenFixture.h"
#include "backend/CacheController.h"
#include "kit/Logger.h"
#include "model/ChatUserPermission.h"
#include "p2p/P2PSwitch.h"
#include "p2p/RateLimitedLog.h"
#include "platform/ui/NavigationItem.h"
#include "screens/lobby/ChatVC.h"
#include "support/ManualClockSource.h"

#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTimer>
#include <atomic>
#include <thread>

namespace {

using ChatVCMessagesTest = LobbyScreenFixture;

// The devserver's permission levels.
constexpr int kBanned = 1;
constexpr int kMember = 2;
constexpr int kMuted = 3;

TEST_F(ChatVCMessagesTest, SendingNeedsTheConnectionAndTextAndShowsTheLineAsTheUsersOwn) {
    Player& alice = addPlayer(QStringLiteral("Alice"));
    ChatVC* chat = openLobby(hostedRoom(alice.id, 3, "Talk"));
    waitUntilConfirmed(alice);
    waitFor([&] { return chat->messages().size() == 1; }); // Alice's answer to the join
    ChatController& lobby = ChatController::getInstance();

    // Not connected yet: the alert even for an empty field, and the text stays.
    lobby.setIsConnected(false);
    chat->btnSend()->click();
    platform::Alert* alert = waitForAlertTitled(QStringLiteral("Connection"));
    EXPECT_EQ(alert->message(),
              QStringLiteral("Please try again a few seconds later. Still trying to connect to server."));
    alert->tapButton(QStringLiteral("OK"));
    chat->txtMessageToSend()->setText(QStringLiteral("wait"));
    chat->btnSend()->click();
    waitForAlertTitled(QStringLiteral("Connection"))->tapButton(QStringLiteral("OK"));
    EXPECT_EQ(chat->txtMessageToSend()->text(), QStringLiteral("wait"));
    lobby.setIsConnected(true);

    chat->txtMessageToSend()->clear();
    chat->btnSend()->click();
    EXPECT_EQ(chat->messages().size(), 1) << "an empty text is not sent";

    chat->txtMessageToSend()->setText(QStringLiteral("Anyone for a build?"));
    QTest::keyClick(chat->txtMessageToSend(), Qt::Key_Return);
    EXPECT_TRUE(chat->txtMessageToSend()->text().isEmpty());
    EXPECT_EQ(rowsShown(chat).back(),
              std::make_pair(MessageTVCell::outMessageIdentifier, QStringLiteral("Anyone for a build?")));
    waitFor([&] { return !alice.recorder->ofType(0).empty(); });
    EXPECT_EQ(alice.recorder->ofType(0)[0]->message(), QStringLiteral("Anyone for a build?"));
    EXPECT_EQ(alice.recorder->ofType(0)[0]->fromName(), QStringLiteral("Local Hero"));
    EXPECT_TRUE(alerts().isEmpty());
}

TEST_F(ChatVCMessagesTest, AJoinRefreshesTheRoomAndTypedTextDoesNot) {
    Player& alice = addPlayer(QStringLiteral("Alice"));
    const int room = hostedRoom(alice.id, 3, "Talk");
    // Alice is heard either by her join (which refreshes the room once more) or by her answer to the
    // lobby's own; either way the room is refreshed at load and on appearing, and no refresh is left due.
    ChatVC* chat = openSettledLobby(room, alice);
    const std::size_t refreshes = requestsFor("get").size();
    EXPECT_GE(refreshes, 2u);

    const QString text = QStringLiteral("Hello from a long way away, with a text long enough to take several "
                                        "lines of the bubble");
    alice.lobby->sendMessage(text);
    waitFor([&] { return shows(chat, text); });
    EXPECT_FALSE(chat->isRefreshingSessions()) << "typed text does not refresh";
    EXPECT_EQ(requestsFor("get").size(), refreshes) << "typed text does not refresh";

    // With no refresh due, nothing names Bob to the lobby before his join does, so the join is the first
    // message of his: it shows and refreshes the room.
    Player& bob = addPlayer(QStringLiteral("Bob"));
    server->rooms().join(bob.id, room, {});
    bob.lobby->sendJoinRoom();
    waitFor([&] { return shows(chat, QStringLiteral("A new user Bob joined")); });
    waitFor([&] { return requestsFor("get").size() == refreshes + 1; });
    waitUntilLoaded(chat);
    // After the refresh Bob is one of the room's users the lobby reaches.
    waitFor([&] { return chat->getUserFromSessionId(bob.session()) != nullptr; });
    EXPECT_TRUE(ChatController::getInstance().peerConnectionManager()->findPeerById(bob.session()));

    // Rows follow the text and never go below 70 points; the incoming rows name their sender.
    for (int row = 0; row < chat->tvMessages()->numberOfRows(0); ++row) {
        const int height = chat->heightForRow(*chat->tvMessages(), {0, row});
        EXPECT_GE(height, MessageTVCell::kMinimumRowHeight);
        EXPECT_EQ(height, MessageTVCell::rowHeight(chat->messages().at(row)->message()));
    }
    EXPECT_EQ(MessageTVCell::rowHeight(QString()), 70);
    const auto rows = rowsShown(chat);
    const int aliceRow = static_cast<int>(
        std::find_if(rows.begin(), rows.end(), [&](const auto& row) { return row.second == text; }) -
        rows.begin());
    EXPECT_GT(chat->heightForRow(*chat->tvMessages(), {0, aliceRow}), 70);
    auto* fromAlice = static_cast<MessageTVCell*>(chat->tvMessages()->cellForRow({0, aliceRow}));
    EXPECT_EQ(fromAlice->lblSender()->text(), QStringLiteral("Alice"));
    EXPECT_EQ(fromAlice->bgChat()->objectName(), QStringLiteral("bg_chat_other"));
    EXPECT_LE(fromAlice->bgChat()->width(), MessageTVCell::kTextWidth + 25);
}

TEST_F(ChatVCMessagesTest, AGuestWhoseJoinOvertakesAnOlderRefreshGetsTheHostsFirstText) {
    const int room = hostedRoom(me, 3, "Talk");
    ChatVC* chat = openLobby(room);
    waitUntilLoaded(chat);
    waitFor([&] { return !chat->isRefreshingSessions(); });

    // A refresh asked for before the guest is in the room, whose reply is still on its way when her join
    // arrives.
    server->holdReplies("/chatserver/apis/chats.php");
    const std::size_t refreshes = requestsFor("get").size();
    chat->refreshSessions();
    waitFor([&] { return server->heldReplies() == 1; });
    Player& alice = addPlayer(QStringLiteral("Alice"));
    server->rooms().join(alice.id, room, {});
    alice.lobby->sendJoinRoom();
    // Her join waits for a room that lists her: the reply on its way is older than her join.
    waitFor([&] { return ChatController::getInstance().waitingJoins() == 1; });
    server->releaseReplies();
    waitUntilConfirmed(alice);
    EXPECT_TRUE(shows(chat, QStringLiteral("A new user Alice joined")));
    waitFor([&] { return !chat->isRefreshingSessions(); });
    EXPECT_EQ(requestsFor("get").size(), refreshes + 2) << "the join asked for one more refresh";
    EXPECT_TRUE(chat->getUserFromSessionId(alice.session())) << "the room as it is now";

    // She is still a confirmed peer, so the host's text reaches her at once.
    ChatPeerConnectionManager* peers = ChatController::getInstance().peerConnectionManager();
    ASSERT_TRUE(peers->isPeerConfirmed(alice.session()));
    chat->txtMessageToSend()->setText(QStringLiteral("Welcome aboard"));
    chat->btnSend()->click();
    waitFor([&] { return !alice.recorder->ofType(0).empty(); });
    const auto texts = alice.recorder->ofType(0);
    ASSERT_EQ(texts.size(), 1u);
    EXPECT_EQ(texts[0]->message(), QStringLiteral("Welcome aboard"));

    // A guest who really leaves is still taken off the peers by the next refresh.
    server->rooms().leave(alice.id, room);
    chat->refreshSessions();
    waitFor([&] { return !chat->isRefreshingSessions(); });
    EXPECT_FALSE(peers->findPeerById(alice.session()));
}

TEST_F(ChatVCMessagesTest, AStrangersTextAndJoinDoNotLetHimIntoTheLobby) {
    Player& alice = addPlayer(QStringLiteral("Alice"));
    ChatVC* chat = openSettledLobby(hostedRoom(alice.id, 3, "Talk"), alice);
    const std::size_t refreshes = requestsFor("get").size();
    const QString mySession = ChatController::getInstance().clientSessionID();
    ChatPeerConnectionManager* peers = ChatController::getInstance().peerConnectionManager();

    // A player with an account who is in no room: his text shows nowhere, his join makes the lobby look
    // the room up, which does not list him.
    BareDevice& stranger = addDevice(QStringLiteral("Mallory"));
    stranger.send(mySession, lobbyMessage(0, QStringLiteral("Mallory"), QStringLiteral("psst")));
    stranger.send(mySession, lobbyMessage(ChatController::Join, QStringLiteral("Mallory"),
                                          QStringLiteral("A new user Mallory joined")));
    waitFor([&] { return requestsFor("get").size() == refreshes + 1; });
    waitFor([&] { return !chat->isRefreshingSessions(); });
    EXPECT_EQ(ChatController::getInstance().waitingJoins(), 0);
    EXPECT_FALSE(peers->findPeerById(stranger.session));

    // A text sent afterwards reaches Alice and not him; he got no answer to his join either.
    alice.lobby->sendMessage(QStringLiteral("marker"));
    waitFor([&] { return shows(chat, QStringLiteral("marker")); });
    chat->txtMessageToSend()->setText(QStringLiteral("hello room"));
    chat->btnSend()->click();
    waitFor([&] { return !alice.recorder->ofType(0).empty(); });
    EXPECT_FALSE(shows(chat, QStringLiteral("psst")));
    EXPECT_FALSE(shows(chat, QStringLiteral("A new user Mallory joined")));
    EXPECT_TRUE(stranger.received(ChatController::kLobbyMessageId).empty());
}

TEST_F(ChatVCMessagesTest, JoinsOfStrangersLookTheRoomUpAtMostOnceASecond) {
    // The lobby paces its look-ups on a clock that moves only when the test moves it.
    const auto clock = std::make_shared<testsupport::ManualClockSource>();
    ChatController& lobby = ChatController::getInstance();
    lobby.setReceiveClock(clock);
    Player& alice = addPlayer(QStringLiteral("Alice"));
    ChatVC* chat = openSettledLobby(hostedRoom(alice.id, 3, "Talk"), alice);
    // Whatever look-up the lobby's opening asked for is a second old.
    clock->advanceMillis(1000);
    const QString mySession = lobby.clientSessionID();
    const auto joinFrom = [&](BareDevice& stranger) {
        stranger.send(mySession, lobbyMessage(ChatController::Join, QStringLiteral("Mallory"),
                                              QStringLiteral("A new user Mallory joined")));
    };
    BareDevice& mallory = addDevice(QStringLiteral("Mallory"));
    BareDevice& trudy = addDevice(QStringLiteral("Trudy"));
    const std::size_t refreshes = requestsFor("get").size();

    joinFrom(mallory);
    waitFor([&] { return requestsFor("get").size() == refreshes + 1; });
    waitFor([&] { return !chat->isRefreshingSessions() && lobby.waitingJoins() == 0; });

    // Half a second later his join waits: the room is not looked up again yet.
    clock->advanceMillis(500);
    joinFrom(mallory);
    waitFor([&] { return lobby.waitingJoins() == 1; });
    QTest::qWait(0);
    EXPECT_FALSE(chat->isRefreshingSessions());
    EXPECT_EQ(requestsFor("get").size(), refreshes + 1);

    // A second after the look-up, a join is looked up at once.
    clock->advanceMillis(500);
    joinFrom(trudy);
    waitFor([&] { return requestsFor("get").size() == refreshes + 2; });
    waitFor([&] { return !chat->isRefreshingSessions(); });
}

TEST_F(ChatVCMessagesTest, ANewcomersJoinShowsWithinTwoSecondsWhileThreeHundredNamesFlood) {
    ChatController& lobby = ChatController::getInstance();
    const auto clock = std::make_shared<testsupport::ManualClockSource>();
    lobby.setReceiveClock(clock);
    Player& alice = addPlayer(QStringLiteral("Alice"));
    const int room = hostedRoom(alice.id, 3, "Talk");
    ChatVC* chat = openSettledLobby(room, alice);
    // Carol has joined the room at the backend; her device sends exactly her join, once.
    BareDevice& carol = addDevice(QStringLiteral("Carol"));
    server->rooms().join(carol.id, room, {});
    const QByteArray carolsJoin = QJsonDocument(lobbyMessage(ChatController::Join, QStringLiteral("Carol"),
                                                             QStringLiteral("A new user Carol joined")))
                                      .toJson();
    const QByteArray strangersJoin =
        QJsonDocument(lobbyMessage(ChatController::Join, QStringLiteral("Mallory"),
                                   QStringLiteral("A new user Mallory joined")))
            .toJson();
    QSignalSpy lookUps(&lobby, &ChatController::unlistedJoin);
    clock->advanceMillis(1000);

    // 300 names send joins at 1000 a second, in steps of 100 ms of the lobby's clock: the receive thread
    // takes a step's joins in a row, then the screen catches up. Carol's join comes amid the first step's.
    const auto receive = [&](const std::string& sender, const QByteArray& payload) {
        lobby.onReceivedMessage(reinterpret_cast<const std::uint8_t*>(payload.constData()),
                                static_cast<std::uint32_t>(payload.size()), sender.c_str(), true);
    };
    int sent = 0;
    int shownAtMillis = -1;
    for (int millis = 0; millis < 2000; millis += 100) {
        std::thread receiver([&] {
            for (int index = 0; index < 100; ++index, ++sent) {
                if (millis == 0 && index == 50)
                    receive(carol.session.toStdString(), carolsJoin);
                receive("STRANGER-" + std::to_string(sent % 300), strangersJoin);
            }
        });
        receiver.join();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
        waitFor([&] { return !chat->isRefreshingSessions(); });
        if (shownAtMillis < 0 && shows(chat, QStringLiteral("A new user Carol joined")))
            shownAtMillis = millis;
        clock->advanceMillis(100);
    }
    EXPECT_GE(shownAtMillis, 0) << "Carol's join was never shown";
    RecordProperty("joinShownAtMillis", shownAtMillis);
    EXPECT_LE(lookUps.count(), 2) << "the room is looked up once a second";
    EXPECT_TRUE(lobby.peerConnectionManager()->isPeerConfirmed(carol.session));
    waitFor([&] { return !carol.received(ChatController::kLobbyMessageId).empty(); });
    EXPECT_NE(carol.received(ChatController::kLobbyMessageId)[0].data.find("is online at the moment"),
              std::string::npos);
    EXPECT_FALSE(shows(chat, QStringLiteral("A new user Mallory joined")));
    EXPECT_EQ(lobby.peerConnectionManager()->peersConnected().size(), 2);
}

TEST_F(ChatVCMessagesTest, AGuestWhoLeftOrWasKickedGetsNothingMoreEvenWhileTheRoomStillListsHer) {
    struct Case {
        const char* name;
        bool kicked;
    };
    const Case cases[] = {{"left", false}, {"kicked", true}};
    const int room = hostedRoom(me, 3, "Talk");
    ChatController& lobby = ChatController::getInstance();
    const QString mySession = lobby.clientSessionID();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Bea is in the room, heard from, and stays listed by the backend all along: her leave reached the
        // lobby before the backend had it, or the host only kicked her from the lobby.
        BareDevice& bea = addDevice(QStringLiteral("Bea"));
        server->rooms().join(bea.id, room, {});
        ChatVC* chat = openLobby(room);
        waitUntilLoaded(chat);
        bea.send(mySession, lobbyMessage(ChatController::JoinReply, QStringLiteral("Bea"),
                                         QStringLiteral("Bea is online at the moment")));
        waitFor([&] { return lobby.peerConnectionManager()->isPeerConfirmed(bea.session); });

        if (c.kicked) {
            lobby.sendKickUser(bea.session, QStringLiteral("Bea"));
        } else {
            bea.send(mySession, lobbyMessage(ChatController::Leave, QStringLiteral("Bea"),
                                             QStringLiteral("User Bea left")));
            waitFor([&] { return shows(chat, QStringLiteral("User Bea left")); });
        }
        EXPECT_FALSE(lobby.peerConnectionManager()->findPeerById(bea.session)) << "dropped at once";
        chat->refreshSessions();
        waitFor([&] { return !chat->isRefreshingSessions(); });
        EXPECT_TRUE(chat->getUserFromSessionId(bea.session)) << "the backend still lists her";
        EXPECT_FALSE(lobby.peerConnectionManager()->findPeerById(bea.session));
        const std::size_t before = bea.received(ChatController::kLobbyMessageId).size();

        // What the lobby sends from then on: the repeated join announcement, text, a settings change.
        lobby.peerConnectionManager()->onTick();
        chat->txtMessageToSend()->setText(QStringLiteral("after Bea"));
        chat->btnSend()->click();
        lobby.sendUpdatePermission(QString());
        // A marker sent last, once it has arrived, so has anything sent before it.
        lobby.getSwich()->addHost(bea.session.toStdString());
        lobby.sendChatMessage(
            *lobby.createMessage(QStringLiteral("marker"), bea.session, ChatController::JoinReply),
            bea.session);
        waitFor([&] { return bea.received(ChatController::kLobbyMessageId).size() > before; });
        lobby.getSwich()->removeHost(bea.session.toStdString());
        const auto received = bea.received(ChatController::kLobbyMessageId);
        ASSERT_EQ(received.size(), before + 1) << "only the marker";
        EXPECT_NE(received.back().data.find("marker"), std::string::npos);

        // She comes back by joining again, and the room that lists her lets her in.
        bea.send(mySession, lobbyMessage(ChatController::Join, QStringLiteral("Bea"),
                                         QStringLiteral("A new user Bea joined")));
        waitFor([&] { return shows(chat, QStringLiteral("A new user Bea joined")); });
        EXPECT_TRUE(lobby.peerConnectionManager()->isPeerConfirmed(bea.session));
        server->rooms().leave(bea.id, room);
    }
}

TEST_F(ChatVCMessagesTest, AForgedLeaveIsShownButTheMemberTheRoomStillListsIsHeardAgain) {
    ChatController& lobby = ChatController::getInstance();
    const auto clock = std::make_shared<testsupport::ManualClockSource>();
    lobby.setReceiveClock(clock);
    const int room = hostedRoom(me, 3, "Talk");
    Player& carol = addPlayer(QStringLiteral("Carol"));
    server->rooms().join(carol.id, room, {});
    ChatVC* chat = openSettledLobby(room, carol);
    // Her texts come over a direct session, which her switch keeps using whatever was said under her name.
    const auto direct = [](ChatController& from, const QString& to) {
        const kit::Ref<kit::P2PSwitchHost> host = from.getSwich()->getHost(to.toStdString());
        return host && !host->getDirectSessions().empty();
    };
    waitFor([&] { return direct(lobby, carol.session()) && direct(*carol.lobby, lobby.clientSessionID()); });

    // One relayed datagram under Carol's name from the name service's forged address: the lobby cannot
    // tell it from her leave, and the room looked up on it still lists her.
    const QByteArray forged = QJsonDocument(lobbyMessage(ChatController::Leave, QStringLiteral("Carol"),
                                                         QStringLiteral("User Carol left")))
                                  .toJson();
    lobby.onReceivedMessage(reinterpret_cast<const std::uint8_t*>(forged.constData()),
                            static_cast<std::uint32_t>(forged.size()), carol.session().toUtf8().constData(),
                            true);
    waitFor([&] { return shows(chat, QStringLiteral("User Carol left")); });
    waitFor([&] { return !chat->isRefreshingSessions(); });
    EXPECT_TRUE(chat->getUserFromSessionId(carol.session()));
    EXPECT_FALSE(lobby.peerConnectionManager()->findPeerById(carol.session()));
    EXPECT_TRUE(direct(lobby, carol.session())) << "the switch keeps her session until the room settles it";

    // Carol saw nothing wrong and sends five texts over 75 seconds, on her direct session: every one is
    // shown.
    for (int text = 1; text <= 5; ++text) {
        clock->advanceMillis(15'000);
        ASSERT_TRUE(direct(*carol.lobby, lobby.clientSessionID()));
        carol.lobby->sendMessage(QStringLiteral("text %1 from Carol").arg(text));
        ASSERT_NO_FATAL_FAILURE(
            waitFor([&] { return shows(chat, QStringLiteral("text %1 from Carol").arg(text)); }));
    }
    EXPECT_TRUE(lobby.peerConnectionManager()->isPeerConfirmed(carol.session()));
}

TEST_F(ChatVCMessagesTest, AFloodOfTextsKeepsTheLobbyBoundedAndAnswering) {
    // Every reading of this clock is a twentieth of a second later, so the receive limit lets every text
    // of the flood through to the screen.
    struct SteppingClock final : kit::ClockSource {
        kit::Time now() const override { return kit::now(); }
        std::int64_t steadyMicros() const override { return steady += 50'000; }
        mutable std::atomic<std::int64_t> steady{0};
    };
    ChatController& lobby = ChatController::getInstance();
    lobby.setReceiveClock(std::make_shared<SteppingClock>());
    Player& alice = addPlayer(QStringLiteral("Alice"));
    ChatVC* chat = openLobby(hostedRoom(alice.id, 3, "Talk"));
    waitUntilConfirmed(alice);
    std::atomic<int> receiveLines{0};
    kit::setLogSink([&](std::string_view, std::string_view message) {
        if (message.find("Message from: ") != std::string_view::npos)
            ++receiveLines;
    });
    waitUntilLoaded(chat);

    // 5000 texts of a kilobyte, sent in slices so that the event loop turns between them as it would
    // with the sender on another device; a timer that ticks meanwhile notes the longest wait between turns.
    constexpr int kTexts = 5000;
    constexpr int kSlice = 50;
    const QString filler(1000, QLatin1Char('x'));
    int sent = 0;
    QTimer sender;
    QObject::connect(&sender, &QTimer::timeout, [&] {
        for (int i = 0; i < kSlice && sent < kTexts; ++i, ++sent)
            alice.lobby->sendMessage(QString::number(sent) + filler);
    });
    QElapsedTimer sinceTick;
    qint64 longestWait = 0;
    QTimer probe;
    QObject::connect(&probe, &QTimer::timeout,
                     [&] { longestWait = std::max(longestWait, sinceTick.restart()); });
    sinceTick.start();
    probe.start(10);
    sender.start(0);
    waitFor([&] { return sent == kTexts; });
    sender.stop();
    // The marker is sent again while it has not arrived: the flood may still fill the socket's buffer.
    QElapsedTimer sinceMarker;
    waitFor([&] {
        if (!chat->messages().isEmpty() && chat->messages().back()->message() == "marker")
            return true;
        if (!sinceMarker.isValid() || sinceMarker.elapsed() > 500) {
            alice.lobby->sendMessage(QStringLiteral("marker"));
            sinceMarker.start();
        }
        return false;
    });
    probe.stop();
    kit::setLogSink({});
    // The log takes a few lines of a flood, however long, so that it is never rotated away by one.
    EXPECT_LE(receiveLines.load(), 2 * static_cast<int>(kit::RateLimitedLog::kLinesPerWindow));

    EXPECT_EQ(chat->messages().size(), ChatVC::kMaxMessagesShown) << "the oldest went";
    // The table shows the bounded messages with the marker last.
    waitFor([&] {
        const int rows = chat->tvMessages()->numberOfRows(0);
        auto* lastRow = static_cast<MessageTVCell*>(chat->tvMessages()->cellForRow({0, rows - 1}));
        return rows == ChatVC::kMaxMessagesShown && lastRow && lastRow->txtMessage()->text() == "marker";
    });
    // A generous limit: the lobby must never stop answering for anything like the flood's length.
    RecordProperty("longestWaitMillis", static_cast<int>(longestWait));
    EXPECT_LT(longestWait, 2000);
}

// Texts keep arriving between two draws of the table, and past kMaxMessagesShown the oldest go: until the
// next draw, a row that comes into sight shows the text the table was drawn with.
TEST_F(ChatVCMessagesTest, RowsShowTheTextsOfTheLastDrawUntilTheNext) {
    Player& alice = addPlayer(QStringLiteral("Alice"));
    ChatVC* chat = openLobby(hostedRoom(alice.id, 3, "Talk"));
    waitUntilConfirmed(alice);
    waitUntilLoaded(chat);
    const auto receive = [&](const QString& text) {
        auto message = std::make_shared<ChatMessage>();
        message->message.set(text);
        message->fromId.set(alice.session());
        message->isComingMsg.set(true);
        chat->onReceivedMessage(message, alice.session());
    };
    for (int line = 0; line < ChatVC::kMaxMessagesShown; ++line)
        receive(QString::number(line));
    platform::TableView* table = chat->tvMessages();
    const QString last = QString::number(ChatVC::kMaxMessagesShown - 1);
    waitFor([&] {
        const int rows = table->numberOfRows(0);
        auto* lastRow = static_cast<MessageTVCell*>(table->cellForRow({0, rows - 1}));
        return rows == ChatVC::kMaxMessagesShown && lastRow && lastRow->txtMessage()->text() == last &&
               !table->cellForRow({0, 0});
    });
    const QString firstDrawn = chat->messages().front()->message();

    receive(QStringLiteral("newest"));
    ASSERT_NE(chat->messages().front()->message(), firstDrawn) << "the oldest went";
    table->setContentOffset(0, false);
    auto* firstRow = static_cast<MessageTVCell*>(table->cellForRow({0, 0}));
    ASSERT_NE(firstRow, nullptr);
    EXPECT_EQ(firstRow->txtMessage()->text(), firstDrawn);
}

TEST_F(ChatVCMessagesTest, OnlyTheRoomsHostKicksOrClosesTheLobby) {
    struct Case {
        const char* name;
        int type;
        bool alerts;
    };
    const Case cases[] = {{"kicked", ChatController::Kick, false}, {"closed", ChatController::Close, true}};
    Player& alice = addPlayer(QStringLiteral("Alice"));
    Player& mallory = addPlayer(QStringLiteral("Mallory"));
    const int room = hostedRoom(alice.id, 3, "Talk");
    server->rooms().join(mallory.id, room, {});
    const QString mySession = ChatController::getInstance().clientSessionID();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        alice.recorder->messages.clear();
        mallory.recorder->messages.clear();
        const std::size_t leaves = requestsFor("leave").size();
        ChatVC* chat = openLobby(room);
        waitUntilConfirmed(alice);
        waitUntilConfirmed(mallory);

        // A guest's kick or close is ignored; the host's text after it still arrives.
        const auto fromMallory =
            mallory.lobby->createMessage(QStringLiteral("gone"), QStringLiteral("All"), c.type);
        mallory.lobby->sendChatMessage(*fromMallory, mySession);
        alice.lobby->sendChatMessage(*alice.lobby->sendMessage(QStringLiteral("still here")), mySession);
        waitFor([&] { return shows(chat, QStringLiteral("still here")); });
        EXPECT_TRUE(lobbyOnShow());

        if (c.type == ChatController::Kick)
            alice.lobby->sendKickUser(mySession, QStringLiteral("Local Hero"));
        else
            alice.lobby->sendCloseRoom();
        if (c.alerts) {
            platform::Alert* alert = waitForAlertTitled(QStringLiteral("SERVER"));
            EXPECT_EQ(alert->message(), QStringLiteral("Host has left the lobby"));
            EXPECT_TRUE(lobbyOnShow()) << "the room is left on OK";
            alert->tapButton(QStringLiteral("OK"));
        }
        waitFor([&] { return !lobbyOnShow(); });
        EXPECT_FALSE(ChatController::getInstance().communicationStarted());
        // The host who kicked the user hears nothing more of him; the other guest hears him leave.
        const Player& told = c.type == ChatController::Kick ? mallory : alice;
        waitFor([&] { return !told.recorder->ofType(ChatController::Leave).empty(); });
        waitFor([&] { return requestsFor("leave").size() == leaves + 1; });
        EXPECT_EQ(requestsFor("leave").back().fields.at("chat_id"), std::to_string(room));
        server->rooms().join(alice.id, room, {});
    }
}

TEST_F(ChatVCMessagesTest, LeavingClosesForTheHostLeavesForAGuestAndSaysNothingWhenBanned) {
    struct Case {
        const char* name;
        bool hosted;
        bool banned;
        QString question;
        int messageType; // 0: none
    };
    const Case cases[] = {
        {"a guest", false, false, QStringLiteral("Are you sure you wish to leave the server?"),
         ChatController::Leave},
        {"the host", true, false, QStringLiteral("If you leave the Lobby, the server will be taken offline."),
         ChatController::Close},
        {"a banned guest", false, true, QString(), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Player& other = addPlayer(QStringLiteral("Alice"));
        const int room = hostedRoom(c.hosted ? me : other.id, 3, "Talk");
        if (c.hosted) {
            server->rooms().join(other.id, room, {});
            other.lobby->setRoomHostSessionID(ChatController::getInstance().clientSessionID());
        }
        ChatVC* chat = openLobby(room);
        waitUntilConfirmed(other);

        if (c.banned) {
            server->accounts().setPermission(me, room, kBanned);
            other.lobby->sendUpdatePermission(ChatController::getInstance().clientSessionID());
            platform::Alert* alert = waitForAlertTitled(QStringLiteral("Permission"));
            EXPECT_EQ(alert->message(), QStringLiteral("You are not allowed any more in this chat room."));
        } else {
            chat->backBarBtn()->click();
            platform::Alert* alert = waitForAlertTitled(QStringLiteral("Info"));
            EXPECT_EQ(alert->message(), c.question);
            EXPECT_EQ(alert->buttonTitles(),
                      (QStringList{QStringLiteral("Leave"), QStringLiteral("Cancel")}));
            alert->tapButton(QStringLiteral("Cancel"));
            EXPECT_TRUE(lobbyOnShow());
            chat->backBarBtn()->click();
            waitForAlertTitled(QStringLiteral("Info"))->tapButton(QStringLiteral("Leave"));
        }
        waitFor([&] { return !lobbyOnShow(); });
        EXPECT_FALSE(ChatController::getInstance().communicationStarted());
        EXPECT_EQ(MCPECommsHandler::sharedInstance().mode(), MCPECommsHandler::idle);
        waitFor([&] { return !requestsFor("leave").empty(); });

        // A marker sent after leaving: once it has arrived, so has any lobby message sent on leaving. The
        // lobby forgot its peers on leaving; the marker needs the peer's host again.
        ChatController& lobby = ChatController::getInstance();
        lobby.getSwich()->addHost(other.session().toStdString());
        lobby.sendChatMessage(
            *lobby.createMessage(QStringLiteral("marker"), other.session(), ChatController::JoinReply),
            other.session());
        waitFor([&] {
            const auto replies = other.recorder->ofType(ChatController::JoinReply);
            return std::any_of(replies.begin(), replies.end(), [](const auto& reply) {
                return reply->message() == QStringLiteral("marker");
            });
        });
        for (const int type : {ChatController::Leave, ChatController::Close})
            EXPECT_EQ(other.recorder->ofType(type).size(), type == c.messageType ? 1u : 0u) << type;
        lobby.getSwich()->removeHost(other.session().toStdString());
        for (platform::Alert* alert : alerts())
            alert->tapButton(QStringLiteral("OK"));
        server->accounts().setPermission(me, room, kMember);
    }
}

TEST_F(ChatVCMessagesTest, TheMicrophoneFollowsTheRoomsVoiceAndTheVoicePermission) {
    struct Case {
        const char* name;
        bool voiceRoom;
        int permission;
        bool micEnabled;
        int textPermission = 2; // of the muted level
    };
    const Case cases[] = {
        {"a room without voice", false, kMember, false},
        {"a muted user in a voice room", true, kMuted, false},
        {"a muted user who may not write either", true, kMuted, false, 1},
        {"a member in a voice room", true, kMember, true},
    };
    const std::shared_ptr<ChatUserPermission> muted =
        CacheController::getInstance().getPermission(ModelValue(kMuted));
    ASSERT_TRUE(muted);
    Player& alice = addPlayer(QStringLiteral("Alice"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        muted->text_perm.set(ModelValue(c.textPermission));
        const int room = hostedRoom(alice.id, 3, "Talk", c.voiceRoom);
        server->accounts().setPermission(me, room, c.permission);
        ChatVC* chat = openLobby(room);
        EXPECT_EQ(chat->btnMic()->isEnabled(), c.micEnabled);
        EXPECT_FALSE(chat->bMicEnabled());
        EXPECT_EQ(chat->btnMic()->property("imageName").toString(), QStringLiteral("icon_voice_off.png"));
        EXPECT_EQ(chat->txtMessageToSend()->isEnabled(), c.textPermission >= 2);
        EXPECT_EQ(chat->btnSend()->isEnabled(), c.textPermission >= 2);
        waitUntilLoaded(chat);
    }
    muted->text_perm.set(ModelValue(2));

    // A switched-on microphone goes off when the host mutes the user.
    ChatVC* chat = qobject_cast<ChatVC*>(navigation->topScreen());
    waitUntilConfirmed(alice);
    chat->btnMic()->click();
    EXPECT_TRUE(chat->bMicEnabled());
    EXPECT_EQ(chat->btnMic()->property("imageName").toString(), QStringLiteral("icon_voice_on.png"));
    server->accounts().setPermission(me, delegate->currentChatRoom()->id().toInt(), kMuted);
    alice.lobby->sendUpdatePermission(ChatController::getInstance().clientSessionID());
    waitFor([&] { return !chat->btnMic()->isEnabled(); });
    EXPECT_FALSE(chat->bMicEnabled());
    EXPECT_EQ(chat->btnMic()->property("imageName").toString(), QStringLiteral("icon_voice_off.png"));
    EXPECT_TRUE(shows(chat, QStringLiteral("Host(Alice) updated your permission")));
    server->accounts().setPermission(me, delegate->currentChatRoom()->id().toInt(), kMember);
}

TEST_F(ChatVCMessagesTest, EditedSettingsAreAnnouncedToEveryPeerWhenTheLobbyShowsAgain) {
    Player& alice = addPlayer(QStringLiteral("Alice"));
    Player& bob = addPlayer(QStringLiteral("Bob"));
    const int room = hostedRoom(me, 3, "Talk");
    for (Player* guest : {&alice, &bob}) {
        server->rooms().join(guest->id, room, {});
        guest->lobby->setRoomHostSessionID(ChatController::getInstance().clientSessionID());
    }
    ChatVC* chat = openLobby(room);
    waitUntilConfirmed(alice);
    waitUntilConfirmed(bob);
    waitUntilLoaded(chat);

    // As the settings screen leaves an edited room behind it.
    navigation->pushScreen(new platform::Screen, false);
    delegate->currentChatRoom()->isDirty.set(true);
    navigation->popScreen(false);
    for (Player* guest : {&alice, &bob}) {
        waitFor([&] { return !guest->recorder->ofType(ChatController::PermissionChanged).empty(); });
        const auto changed = guest->recorder->ofType(ChatController::PermissionChanged)[0];
        EXPECT_EQ(changed->message(), QStringLiteral("Host(Local Hero) updated chat settings"));
        EXPECT_EQ(changed->to(), QStringLiteral("All"));
    }
}

TEST_F(ChatVCMessagesTest, AClosedRoomIsPoppedBeforeTheLobbyShows) {
    const int room = hostedRoom(addHost(QStringLiteral("Alice")), 3, "Talk");
    openLobby(room, [](nlohmann::json& reply) { reply["chat"]["status"] = 0; });
    EXPECT_FALSE(lobbyOnShow());
    EXPECT_EQ(navigation->screens().size(), 1);
    EXPECT_FALSE(ChatController::getInstance().communicationStarted());
    EXPECT_TRUE(requestsFor("leave").empty()) << "popped without leaving";
}

} // namespace
