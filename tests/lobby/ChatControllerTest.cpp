// The lobby controller between real switches on loopback, and its receive path fed directly.
#include "LobbyFixture.h"
#include "p2p/P2PSwitchImpl.h"
#include "platform/Profile.h"
#include "support/ManualClockSource.h"
#include "voice/LiveVoiceStreamer.h"

#include <QFile>
#include <QSignalSpy>
#include <QTimer>
#include <cmath>
#include <set>

namespace {

class ChatControllerTest : public LobbyFixture {
protected:
    // The speaker talks (a 400 Hz tone) until the listener has that many of its samples queued; early
    // frames may go before the relay knows both ends.
    bool talkUntilHeard(ChatController& speaker, ChatController& listener, std::size_t samples) {
        std::vector<std::int16_t> frame(640);
        for (std::size_t i = 0; i < frame.size(); ++i)
            frame[i] = static_cast<std::int16_t>(8000 * std::sin(2 * M_PI * 400 * double(i) / 16000));
        const auto fromSpeaker = listener.liveVoice()->getHost(speaker.clientSessionID().toStdString());
        return fromSpeaker && waitUntil([&] {
                   audioOf(speaker).capture(frame.data(), frame.size());
                   return fromSpeaker->queue.size() >= samples;
               });
    }
};

QByteArray jsonOf(const QJsonObject& object) {
    return QJsonDocument(object).toJson();
}

// A control message as a peer writes it, claiming to come from fromId.
QJsonObject controlMessage(int type, const QString& fromId) {
    return {{"messageType", type}, {"fromName", "Someone"}, {"fromId", fromId},    {"userId", 5},
            {"to", "All"},         {"message", "control"},  {"isComingMsg", false}};
}

// The payload fed to the controller as its listener would, from the sender, directly or relayed.
void receiveFrom(ChatController& controller, const std::string& sender, const QByteArray& payload,
                 bool relayed = false) {
    controller.onReceivedMessage(reinterpret_cast<const std::uint8_t*>(payload.constData()),
                                 static_cast<std::uint32_t>(payload.size()), sender.c_str(), relayed);
}

std::set<QString> keysOf(const QJsonObject& object) {
    const QStringList keys = object.keys();
    return {keys.begin(), keys.end()};
}

int typeOf(const QJsonObject& object) {
    return object.contains("messageType") ? object.value("messageType").toInt() : 0;
}

bool hasType(const std::vector<QJsonObject>& messages, int type) {
    return std::any_of(messages.begin(), messages.end(),
                       [&](const QJsonObject& message) { return typeOf(message) == type; });
}

TEST_F(ChatControllerTest, TwoControllersAnnounceConfirmEachOtherAndTalk) {
    ChatController& alice = addController();
    ChatController& bob = addController();
    EXPECT_TRUE(logged("P2P Connected to Service: GS/127.0.0.1"));
    EXPECT_EQ(alice.clientSessionID().size(), 36);
    EXPECT_EQ(alice.clientSessionID(), alice.clientSessionID().toUpper());
    EXPECT_EQ(alice.clientName(), alice.clientSessionID());
    EXPECT_NE(alice.clientSessionID(), bob.clientSessionID());
    alice.setClientName("Alice");
    alice.setUserId(11);
    bob.setClientName("Bob");
    const QString aliceID = alice.clientSessionID();
    const QString bobID = bob.clientSessionID();

    enterRoom(alice, bob);
    alice.sendJoinRoom();

    // Bob hears the join and answers it; the answer confirms him to Alice.
    ASSERT_TRUE(waitUntil([&] { return !delegateOf(alice).ofType(ChatController::JoinReply).empty(); }));
    const auto joins = delegateOf(bob).ofType(ChatController::Join);
    ASSERT_EQ(joins.size(), 1u);
    EXPECT_EQ(joins[0].fromID, aliceID);
    EXPECT_EQ(joins[0].message->message(), "A new user Alice joined");
    EXPECT_EQ(joins[0].message->userId().toInt(), 11);
    EXPECT_TRUE(joins[0].message->isComingMsg());
    const auto reply = delegateOf(alice).ofType(ChatController::JoinReply)[0];
    EXPECT_EQ(reply.fromID, bobID);
    EXPECT_EQ(reply.message->message(), "Bob is online at the moment");
    EXPECT_EQ(reply.message->to(), aliceID);
    EXPECT_TRUE(alice.peerConnectionManager()->isPeerConfirmed(bobID));
    EXPECT_TRUE(bob.peerConnectionManager()->isPeerConfirmed(aliceID));

    const auto sent = alice.sendMessage("hello Bob");
    EXPECT_FALSE(sent->isComingMsg());
    ASSERT_TRUE(waitUntil([&] { return !delegateOf(bob).ofType(0).empty(); }));
    const auto text = delegateOf(bob).ofType(0)[0];
    EXPECT_EQ(text.message->message(), "hello Bob");
    EXPECT_EQ(text.message->fromName(), "Alice");
    EXPECT_EQ(text.message->fromId(), aliceID);
    EXPECT_TRUE(text.message->isComingMsg());
    // Lobby texts are private: the log keeps the message's type and size, on whichever kind of session it
    // came, and never its text.
    const std::string line = ":" + aliceID.toStdString() + ", messageId=1, type=0, size=" +
                             std::to_string(JsonMapper::dataFromRecord(*sent).size());
    EXPECT_TRUE(logged("P2P Message from: P2P" + line) || logged("P2P Message from: TURN" + line));
    EXPECT_FALSE(loggedSomethingWith("hello Bob"));
    QFile logFile(platform::Profile::filePath(QStringLiteral("veltrano.log")));
    ASSERT_TRUE(logFile.open(QIODevice::ReadOnly));
    const QByteArray log = logFile.readAll();
    EXPECT_TRUE(log.contains("Sent to 1 peers: type 0, "));
    EXPECT_FALSE(log.contains("hello Bob"));

    // A join from a peer already confirmed is answered again but not delivered again.
    alice.sendChatMessage(*alice.createMessage("again", "All", ChatController::Join), bobID);
    ASSERT_TRUE(waitUntil([&] { return delegateOf(alice).ofType(ChatController::JoinReply).size() == 2; }));
    EXPECT_EQ(delegateOf(bob).ofType(ChatController::Join).size(), 1u);
    EXPECT_TRUE(delegateOf(alice).onMainThread);
    EXPECT_TRUE(delegateOf(bob).onMainThread);
}

TEST_F(ChatControllerTest, SendSetsFollowConfirmationAndTheWireCarriesOnlySetFields) {
    ChatController& carol = addController();
    carol.setClientName("Carol");
    carol.setUserId(7);
    const auto confirmed = addRawPeer("PEER-CONFIRMED");
    const auto unconfirmed = addRawPeer("PEER-UNCONFIRMED");
    const std::string carolID = carol.clientSessionID().toStdString();
    carol.setSessionIDs({"PEER-CONFIRMED", "PEER-UNCONFIRMED", carol.clientSessionID()});

    // Outside a lobby the join goes nowhere, while a join reply, sent to one host, still goes.
    carol.sendJoinRoom();
    carol.sendJoinRoomReply("PEER-UNCONFIRMED");
    ASSERT_TRUE(waitUntil([&] { return !unconfirmed->lobbyMessages().empty(); }));
    EXPECT_EQ(typeOf(unconfirmed->lobbyMessages()[0]), ChatController::JoinReply);
    EXPECT_EQ(unconfirmed->lobbyMessages()[0].value("to"), "PEER-UNCONFIRMED");
    EXPECT_EQ(unconfirmed->lobbyMessages()[0].value("message"), "Carol is online at the moment");

    carol.startCommunication();
    confirmed->send(carolID, jsonOf({{"fromName", "Conf"},
                                     {"fromId", "PEER-CONFIRMED"},
                                     {"to", "All"},
                                     {"message", "hi"},
                                     {"isComingMsg", false}}));
    ASSERT_TRUE(waitUntil([&] { return carol.peerConnectionManager()->isPeerConfirmed("PEER-CONFIRMED"); }));

    carol.sendMessage("only for the confirmed");
    carol.sendJoinRoom();
    carol.sendCloseRoom();
    // The kicked user gets the kick and is no peer from then on.
    carol.sendKickUser("PEER-UNCONFIRMED", "Dave");
    EXPECT_FALSE(carol.peerConnectionManager()->findPeerById("PEER-UNCONFIRMED"));
    ASSERT_TRUE(waitUntil([&] {
        return hasType(confirmed->lobbyMessages(), ChatController::Close) &&
               hasType(unconfirmed->lobbyMessages(), ChatController::Close) &&
               hasType(unconfirmed->lobbyMessages(), ChatController::Join) &&
               hasType(unconfirmed->lobbyMessages(), ChatController::Kick) &&
               hasType(confirmed->lobbyMessages(), 0);
    }));
    EXPECT_FALSE(hasType(confirmed->lobbyMessages(), ChatController::Join));
    EXPECT_FALSE(hasType(confirmed->lobbyMessages(), ChatController::Kick));
    EXPECT_FALSE(hasType(unconfirmed->lobbyMessages(), 0));

    for (const QJsonObject& message : confirmed->lobbyMessages()) {
        EXPECT_EQ(message.value("fromId"), carol.clientSessionID());
        EXPECT_EQ(message.value("fromName"), "Carol");
        EXPECT_EQ(message.value("to"), "All");
        EXPECT_EQ(message.value("isComingMsg"), false);
        if (typeOf(message) == 0) {
            EXPECT_EQ(keysOf(message),
                      (std::set<QString>{"fromName", "fromId", "to", "message", "isComingMsg"}));
            EXPECT_EQ(message.value("message"), "only for the confirmed");
        } else {
            EXPECT_EQ(message.value("userId"), 7);
            EXPECT_EQ(message.value("message"), "Host(Carol) closed the room");
        }
    }
    for (const QJsonObject& message : unconfirmed->lobbyMessages()) {
        if (typeOf(message) == ChatController::Join) {
            EXPECT_EQ(keysOf(message), (std::set<QString>{"messageType", "fromName", "fromId", "userId", "to",
                                                          "message", "isComingMsg"}));
            EXPECT_EQ(message.value("message"), "A new user Carol joined");
        }
        if (typeOf(message) == ChatController::Kick) {
            EXPECT_EQ(message.value("to"), "All") << "written to all although only the kicked user gets it";
            EXPECT_EQ(message.value("message"), "Carol kicked Dave");
        }
    }
}

TEST_F(ChatControllerTest, KickCloseAndPermissionChangesAreObeyedOnlyFromTheRoomHost) {
    ChatController& guest = addController();
    const auto host = addRawPeer("HOST-SESSION");
    const std::string guestID = guest.clientSessionID().toStdString();
    guest.setSessionIDs({"HOST-SESSION"});
    guest.setRoomHostSessionID("HOST-SESSION");
    guest.startCommunication();
    RecordingDelegate& delegate = delegateOf(guest);

    for (const int type : {ChatController::Kick, ChatController::PermissionChanged, ChatController::Close}) {
        SCOPED_TRACE(type);
        // A peer of the room that is not the host, even one whose text claims the host's identifier or whose
        // own name begins with it, is not obeyed. Its message confirms it, which shows that the message was
        // taken and dropped.
        for (const std::string& memberName :
             {"MEMBER-" + std::to_string(type), "HOST-SESSION-" + std::to_string(type)}) {
            SCOPED_TRACE(memberName);
            const auto member = addRawPeer(memberName);
            guest.setSessionIDs({"HOST-SESSION", QString::fromStdString(memberName)});
            member->send(guestID, jsonOf(controlMessage(type, "HOST-SESSION")));
            ASSERT_TRUE(waitUntil([&] {
                return guest.peerConnectionManager()->isPeerConfirmed(QString::fromStdString(memberName));
            }));
            EXPECT_TRUE(delegate.ofType(type).empty());
        }

        host->send(guestID, jsonOf(controlMessage(type, "HOST-SESSION")));
        ASSERT_TRUE(waitUntil([&] { return !delegate.ofType(type).empty(); }));
        EXPECT_EQ(delegate.ofType(type)[0].fromID, "HOST-SESSION");
    }

    // Without a known host nothing of the kind is obeyed, not even from a sender without a name, whose
    // empty name equals the unknown host's: the room lists it, so its messages reach the host check (they
    // confirm it). Lobby text still goes through.
    guest.setRoomHostSessionID("");
    guest.setSessionIDs({"HOST-SESSION", ""});
    host->send(guestID, jsonOf(controlMessage(ChatController::Close, "HOST-SESSION")));
    for (const int type : {ChatController::Kick, ChatController::Close}) {
        const QByteArray unnamed = jsonOf(controlMessage(type, ""));
        guest.onReceivedMessage(reinterpret_cast<const std::uint8_t*>(unnamed.constData()),
                                static_cast<std::uint32_t>(unnamed.size()), "", false);
    }
    QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
    EXPECT_TRUE(guest.peerConnectionManager()->isPeerConfirmed(""));
    host->send(guestID, jsonOf({{"fromName", "Host"}, {"to", "All"}, {"message", "still here"}}));
    ASSERT_TRUE(waitUntil([&] { return !delegate.ofType(0).empty(); }));
    EXPECT_EQ(delegate.ofType(ChatController::Kick).size(), 1u);
    EXPECT_EQ(delegate.ofType(ChatController::Close).size(), 1u);
}

// A received payload, fed to the controller as its listener would.
struct ReceiveCase {
    const char* name;
    bool lobbyRuns;
    bool senderListed;
    QByteArray payload;
    bool delivered;
    bool senderConfirmed;
};

TEST_F(ChatControllerTest, ReceivedPayloadsConfirmTheirListedSenderAndDeliverOnlyReadableMessages) {
    ChatController& dana = addController();
    RecordingDelegate& delegate = delegateOf(dana);
    const QByteArray text = jsonOf({{"fromName", "Eve"},
                                    {"fromId", "SOMEBODY-ELSE"},
                                    {"to", "All"},
                                    {"message", "hello"},
                                    {"isComingMsg", false}});
    const std::vector<ReceiveCase> cases = {
        {"before the lobby runs", false, true, text, false, false},
        {"not UTF-8", true, true, QByteArray("{\"message\": \"\xff\xfe\"}"), false, true},
        {"not JSON", true, true, QByteArray("hello"), false, true},
        {"a JSON array", true, true, QByteArray("[1, 2]"), false, true},
        {"typed text", true, true, text, true, true},
        {"a join reply", true, true, jsonOf(controlMessage(ChatController::JoinReply, "X")), true, true},
        {"a leave", true, true, jsonOf(controlMessage(ChatController::Leave, "X")), true, true},
        {"an unknown type", true, true, jsonOf(controlMessage(9, "X")), true, true},
        {"typed text of a stranger", true, false, text, false, false},
        {"a join reply of a stranger", true, false, jsonOf(controlMessage(ChatController::JoinReply, "X")),
         false, false},
    };
    int index = 0;
    for (const ReceiveCase& row : cases) {
        SCOPED_TRACE(row.name);
        const std::string sender = "SENDER-" + std::to_string(index++);
        const QString senderID = QString::fromStdString(sender);
        if (row.lobbyRuns)
            dana.startCommunication();
        else
            dana.stopCommunication();
        dana.setSessionIDs(row.senderListed ? QStringList{senderID} : QStringList{});
        delegate.deliveries.clear();
        dana.onReceivedMessage(reinterpret_cast<const std::uint8_t*>(row.payload.constData()),
                               static_cast<std::uint32_t>(row.payload.size()), sender.c_str(), true);
        EXPECT_TRUE(delegate.deliveries.empty()) << "delivery waits for the main thread's turn";
        QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);

        EXPECT_EQ(dana.peerConnectionManager()->isPeerConfirmed(senderID), row.senderConfirmed);
        EXPECT_EQ(dana.peerConnectionManager()->findPeerById(senderID).has_value(), row.senderListed)
            << "a message makes nobody a peer";
        EXPECT_FALSE(dana.getSwich()->getHost(sender) && !row.senderListed);
        ASSERT_EQ(delegate.deliveries.size(), row.delivered ? 1u : 0u);
        if (row.delivered) {
            EXPECT_EQ(delegate.deliveries[0].fromID, senderID);
            EXPECT_EQ(delegate.deliveries[0].message->fromId(), senderID) << "the switch names the sender";
            EXPECT_TRUE(delegate.deliveries[0].message->isComingMsg());
        }
    }

    // The delegate is held weakly: once it is gone nothing is delivered to it.
    auto passing = std::make_unique<RecordingDelegate>();
    dana.setDelegate(passing.get());
    passing.reset();
    EXPECT_EQ(dana.delegate(), nullptr);
    dana.setSessionIDs({"SENDER-LAST"});
    dana.onReceivedMessage(reinterpret_cast<const std::uint8_t*>(text.constData()),
                           static_cast<std::uint32_t>(text.size()), "SENDER-LAST", false);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
    EXPECT_TRUE(dana.peerConnectionManager()->isPeerConfirmed("SENDER-LAST"));
}

TEST_F(ChatControllerTest, InitialisationFailsWhileThePortIsTakenAndMayBeTriedAgain) {
    kit::P2PSwitchParam param;
    param.hostName = "TAKEN";
    param.port = 0;
    param.interfaceNames = {"lo"};
    const auto taken = std::static_pointer_cast<kit::_P2PSwitch_Impl>(kit::P2PSwitch::create(param));
    ASSERT_TRUE(taken);
    ChatController controller;
    LobbySettings onTakenPort = settings;
    onTakenPort.switchPort = taken->port();
    EXPECT_FALSE(controller.initChatControllerWithDomain("127.0.0.1", onTakenPort));
    EXPECT_FALSE(controller.initialized());
    EXPECT_FALSE(controller.liveVoice());
    EXPECT_FALSE(controller.peerConnectionManager());
    EXPECT_TRUE(logged("P2P Can not run P2P Switch"));
    taken->close();

    EXPECT_TRUE(controller.initChatControllerWithDomain("127.0.0.1", settings));
    EXPECT_TRUE(controller.initialized());
    EXPECT_TRUE(waitUntil([&] { return controller.isConnected(); }));
}

TEST_F(ChatControllerTest, VoiceGoesToTheRoomsPeersAndStopsWithTheLobby) {
    ChatController& alice = addController();
    ChatController& bob = addController();
    const QString aliceID = alice.clientSessionID();
    const QString bobID = bob.clientSessionID();
    enterRoom(alice, bob);
    alice.setVoiceEnabled(true);
    bob.setVoiceEnabled(true);

    ASSERT_TRUE(talkUntilHeard(alice, bob, 1));

    EXPECT_FALSE(loggedSomethingWith("messageId=136329490")) << "voice is not logged";

    // Leaving the lobby takes the peers out of the voice streamer too: nothing goes to bob any more.
    alice.stopCommunication();
    EXPECT_FALSE(alice.liveVoice()->getHost(bobID.toStdString()));
    EXPECT_FALSE(alice.getSwich()->getHost(bobID.toStdString()));
    alice.setVoiceEnabled(false);
    bob.setVoiceEnabled(false);
}

TEST_F(ChatControllerTest, AStrangerIsNoPeerHearsNoVoiceAndJoinsOnlyWhenTheRoomListsHim) {
    ChatController& alice = addController();
    ChatController& bob = addController();
    const QString aliceID = alice.clientSessionID();
    const QString bobID = bob.clientSessionID();
    enterRoom(alice, bob);
    const auto stranger = addRawPeer("STRANGER");
    QSignalSpy unlistedJoins(&alice, &ChatController::unlistedJoin);

    // His text is dropped and makes him nobody; his join asks for the room to be looked up and waits.
    stranger->send(aliceID.toStdString(),
                   jsonOf({{"fromName", "Mallory"}, {"to", "All"}, {"message", "psst"}}));
    stranger->send(aliceID.toStdString(), jsonOf(controlMessage(ChatController::Join, "STRANGER")));
    ASSERT_TRUE(waitUntil([&] { return unlistedJoins.count() == 1; }));
    EXPECT_EQ(unlistedJoins.at(0).at(0).toString(), "STRANGER");
    EXPECT_EQ(alice.waitingJoins(), 1);
    EXPECT_FALSE(alice.peerConnectionManager()->findPeerById("STRANGER"));
    EXPECT_TRUE(delegateOf(alice).deliveries.empty());

    // Alice talks while he is around: Bob hears her, the stranger gets not one voice datagram.
    alice.setVoiceEnabled(true);
    bob.setVoiceEnabled(true);
    ASSERT_TRUE(talkUntilHeard(alice, bob, 5 * 640));
    alice.setVoiceEnabled(false);
    bob.setVoiceEnabled(false);
    const auto voiceAtStranger = [&] {
        const auto messages = stranger->listener->messages();
        return std::count_if(messages.begin(), messages.end(), [](const auto& message) {
            return message.id == ChatController::kVoiceMessageId;
        });
    };
    EXPECT_EQ(voiceAtStranger(), 0);
    EXPECT_FALSE(alice.liveVoice()->getHost("STRANGER"));

    // The room as looked up again does not list him: his join goes, unanswered.
    alice.setSessionIDs({bobID});
    EXPECT_EQ(alice.waitingJoins(), 0);
    EXPECT_FALSE(alice.peerConnectionManager()->findPeerById("STRANGER"));
    EXPECT_TRUE(delegateOf(alice).deliveries.empty());

    // A real newcomer whose join comes before the room lists her is let in by the room that does: her join
    // is answered and delivered then.
    ChatController& carol = addController();
    carol.setClientName("Carol");
    carol.setSessionIDs({aliceID});
    carol.startCommunication();
    carol.sendJoinRoom();
    ASSERT_TRUE(waitUntil([&] { return unlistedJoins.count() == 2; }));
    EXPECT_TRUE(delegateOf(alice).deliveries.empty());
    alice.setSessionIDs({bobID, carol.clientSessionID()});
    ASSERT_EQ(delegateOf(alice).ofType(ChatController::Join).size(), 1u);
    EXPECT_EQ(delegateOf(alice).ofType(ChatController::Join)[0].message->message(),
              "A new user Carol joined");
    EXPECT_TRUE(alice.peerConnectionManager()->isPeerConfirmed(carol.clientSessionID()));
    ASSERT_TRUE(waitUntil([&] { return !delegateOf(carol).ofType(ChatController::JoinReply).empty(); }));
    EXPECT_TRUE(stranger->lobbyMessages().empty()) << "nothing ever went to the stranger";
    EXPECT_EQ(voiceAtStranger(), 0);
}

TEST_F(ChatControllerTest, ANewcomersJoinIsTakenWhileAStrangerFloodsTheLobby) {
    ChatController& member = addController();
    ChatController& newcomer = addController();
    const auto stranger = addRawPeer("STRANGER");
    const std::string memberID = member.clientSessionID().toStdString();
    // The member's allowances run on a clock that moves only when the test moves it.
    const auto clock = std::make_shared<testsupport::ManualClockSource>();
    member.setReceiveClock(clock);
    // The room as the backend lists it, looked up on a join the lobby does not list, as the lobby screen
    // does.
    QStringList room;
    QSignalSpy lookUps(&member, &ChatController::unlistedJoin);
    QObject::connect(&member, &ChatController::unlistedJoin, &member, [&] { member.setSessionIDs(room); });
    member.startCommunication();

    // The stranger knocks once, then sends texts at 200 a second until the end of the test.
    stranger->send(memberID, jsonOf(controlMessage(ChatController::Join, "STRANGER")));
    ASSERT_TRUE(waitUntil([&] { return lookUps.count() == 1; }));
    int sent = 0;
    QTimer flood;
    QObject::connect(&flood, &QTimer::timeout, [&] {
        ++sent;
        stranger->send(memberID, jsonOf({{"fromName", "Mallory"}, {"to", "All"}, {"message", "psst"}}));
    });
    flood.start(5);
    ASSERT_TRUE(waitUntil([&] { return sent >= 50; }));
    // A second of the flood: what it brings back to the stranger, the stranger uses up at once.
    clock->advanceMillis(1000);
    ASSERT_TRUE(waitUntil([&] { return sent >= 70; }));

    room = {newcomer.clientSessionID()};
    newcomer.setSessionIDs({member.clientSessionID()});
    newcomer.startCommunication();
    newcomer.sendJoinRoom();
    ASSERT_TRUE(waitUntil([&] { return !delegateOf(member).ofType(ChatController::Join).empty(); }));
    EXPECT_EQ(delegateOf(member).ofType(ChatController::Join)[0].fromID, newcomer.clientSessionID());
    ASSERT_TRUE(waitUntil([&] { return !delegateOf(newcomer).ofType(ChatController::JoinReply).empty(); }));
    flood.stop();
    EXPECT_EQ(delegateOf(member).deliveries.size(), 1u) << "nothing of the stranger's";
    EXPECT_FALSE(member.peerConnectionManager()->findPeerById("STRANGER"));
}

TEST_F(ChatControllerTest, AJoinFloodFromManyNamesLooksTheRoomUpOnceASecondAndLetsNewcomersIn) {
    ChatController& member = addController();
    const auto clock = std::make_shared<testsupport::ManualClockSource>();
    member.setReceiveClock(clock);
    // The look-ups asked for; the test answers them with the room as the backend has it.
    int lookUps = 0;
    QObject::connect(&member, &ChatController::unlistedJoin, &member, [&] { ++lookUps; });
    member.startCommunication();
    const auto joinFrom = [&](const QString& sender) {
        receiveFrom(member, sender.toStdString(), jsonOf(controlMessage(ChatController::Join, sender)));
    };
    // One second's flood: a join from each of 100 names, with the newcomer's (when given) at the place.
    int second = 0;
    const auto floodSecond = [&](const QString& newcomer = QString(), int place = 0) {
        for (int index = 0; index < 100; ++index) {
            if (index == place && !newcomer.isEmpty())
                joinFrom(newcomer);
            joinFrom(QStringLiteral("STRANGER-%1-%2").arg(second).arg(index));
        }
        QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
    };
    const auto joinsOf = [&](const QString& sender) {
        const auto joins = delegateOf(member).ofType(ChatController::Join);
        return std::count_if(joins.begin(), joins.end(),
                             [&](const auto& join) { return join.fromID == sender; });
    };

    // Ann's join comes early in a second's flood: the one look-up that the whole second's joins ask for
    // lists her, and her join is taken; the strangers' go.
    floodSecond("ANN", 1);
    EXPECT_EQ(lookUps, 1);
    member.setSessionIDs({"ANN"});
    EXPECT_EQ(joinsOf("ANN"), 1);
    EXPECT_TRUE(member.peerConnectionManager()->isPeerConfirmed("ANN"));
    EXPECT_EQ(member.waitingJoins(), 0);

    // Bea's join comes deep in the next second's flood, behind more strangers' joins than ever waited for the
    // main thread before: it is taken all the same, at the first look-up after it. Cid's comes after that
    // look-up was asked for, so the answer to it may predate him: his join waits for the next look-up.
    ++second;
    clock->advanceMillis(1000);
    floodSecond("BEA", 60);
    EXPECT_EQ(lookUps, 2);
    joinFrom("CID");
    QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
    member.setSessionIDs({"ANN", "BEA"});
    EXPECT_EQ(joinsOf("BEA"), 1);
    EXPECT_EQ(member.waitingJoins(), 1);
    for (++second; second < 7; ++second) {
        clock->advanceMillis(1000);
        floodSecond();
        member.setSessionIDs({"ANN", "BEA", "CID"});
    }
    EXPECT_EQ(joinsOf("CID"), 1);
    EXPECT_EQ(lookUps, 2 + 5) << "one look-up for each second of the flood";
    EXPECT_EQ(delegateOf(member).deliveries.size(), 3u) << "nothing of the strangers'";
}

TEST_F(ChatControllerTest, AForgedLeaveDoesNotSilenceAListedMemberWhileRealLeaversAndTheKickedStayOut) {
    ChatController& host = addController();
    ChatController& carol = addController();
    ChatController& dave = addController();
    const auto clock = std::make_shared<testsupport::ManualClockSource>();
    host.setReceiveClock(clock);
    const QString hostID = host.clientSessionID();
    const QString carolID = carol.clientSessionID();
    const QString daveID = dave.clientSessionID();
    // Erin is listed and has no device here.
    const QString erinID = QStringLiteral("ERIN-SESSION");
    RecordingDelegate& heard = delegateOf(host);
    // The room as the backend lists it, looked up when the lobby asks, as the lobby screen does.
    QStringList room = {carolID, daveID, erinID};
    int lookUps = 0;
    QObject::connect(&host, &ChatController::unlistedJoin, &host, [&] {
        ++lookUps;
        host.setSessionIDs(room);
    });
    const auto textsFrom = [&](const QString& sessionID) {
        std::vector<QString> texts;
        for (const auto& delivery : heard.ofType(0)) {
            if (delivery.fromID == sessionID)
                texts.push_back(delivery.message->message());
        }
        return texts;
    };
    host.setSessionIDs(room);
    host.startCommunication();
    for (ChatController* member : {&carol, &dave}) {
        member->setSessionIDs({hostID});
        member->startCommunication();
        member->sendJoinRoom();
    }
    ASSERT_TRUE(waitUntil([&] { return host.peerConnectionManager()->getConfirmedPeers().size() == 2; }));
    ASSERT_TRUE(waitUntil([&] {
        return carol.peerConnectionManager()->isPeerConfirmed(hostID) &&
               dave.peerConnectionManager()->isPeerConfirmed(hostID);
    }));

    // A relayed leave under Carol's name, from the name service's forged address. It cannot be told from
    // hers: it is shown, and the room looked up after it still lists her, as it would after a leave that
    // reached the lobby before the backend took it.
    const QByteArray forged = jsonOf(controlMessage(ChatController::Leave, carolID));
    receiveFrom(host, carolID.toStdString(), forged, true);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
    ASSERT_EQ(heard.ofType(ChatController::Leave).size(), 1u);
    // What the lobby screen does with a leave: the user goes, and the room is looked up.
    host.removeSessionID(carolID);
    host.setSessionIDs(room);
    EXPECT_FALSE(host.peerConnectionManager()->findPeerById(carolID));

    // Dave really leaves: the backend has taken it when he says so. A reply older than that still lists
    // him; a message under his name that comes after (late, or forged) asks for the room, which does not.
    room = {carolID, erinID};
    dave.sendLeaveRoom();
    dave.stopCommunication();
    ASSERT_TRUE(waitUntil([&] { return heard.ofType(ChatController::Leave).size() == 2; }));
    host.removeSessionID(daveID);
    host.setSessionIDs({carolID, daveID, erinID});
    receiveFrom(host, daveID.toStdString(),
                jsonOf({{"fromName", "Dave"}, {"to", "All"}, {"message", "still here?"}}));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
    EXPECT_EQ(host.waitingJoins(), 0);
    EXPECT_FALSE(host.peerConnectionManager()->findPeerById(daveID));
    EXPECT_TRUE(textsFrom(daveID).empty());

    // Erin is kicked from the lobby and stays in the room: what she sends but a join does not let her in.
    host.sendKickUser(erinID, "Erin");
    receiveFrom(host, erinID.toStdString(),
                jsonOf({{"fromName", "Erin"}, {"to", "All"}, {"message", "hey"}}));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);

    // Carol saw nothing wrong and goes on talking, a text every 15 seconds: the first one asks for the room,
    // which still lists her, and she is heard from it on, a peer again without joining again.
    for (int text = 1; text <= 5; ++text) {
        clock->advanceMillis(15'000);
        carol.sendMessage(QStringLiteral("text %1").arg(text));
        ASSERT_TRUE(waitUntil([&] { return textsFrom(carolID).size() == std::size_t(text); }));
        EXPECT_EQ(textsFrom(carolID).back(), QStringLiteral("text %1").arg(text));
    }
    EXPECT_TRUE(host.peerConnectionManager()->isPeerConfirmed(carolID));
    host.sendMessage("welcome back");
    ASSERT_TRUE(waitUntil([&] { return !delegateOf(carol).ofType(0).empty(); }));
    EXPECT_EQ(delegateOf(carol).ofType(0)[0].message->message(), "welcome back");
    EXPECT_LE(lookUps, 2);

    EXPECT_FALSE(host.peerConnectionManager()->findPeerById(daveID));
    EXPECT_FALSE(host.peerConnectionManager()->findPeerById(erinID));
    EXPECT_TRUE(textsFrom(erinID).empty());
    EXPECT_EQ(heard.ofType(ChatController::Leave).size(), 2u);
}

TEST_F(ChatControllerTest, ANewcomerCrowdedOutByThousandsOfNamesASecondIsInByItsNextJoin) {
    ChatController& member = addController();
    const auto clock = std::make_shared<testsupport::ManualClockSource>();
    member.setReceiveClock(clock);
    // The backend lists the newcomer before her lobby sends its join; the look-ups the lobby asks for are
    // answered with that room.
    int lookUps = 0;
    QObject::connect(&member, &ChatController::unlistedJoin, &member, [&] {
        ++lookUps;
        member.setSessionIDs({"NEWCOMER"});
    });
    const QByteArray newcomersJoin = jsonOf(controlMessage(ChatController::Join, "NEWCOMER"));
    struct Case {
        const char* flood;
        QByteArray payload;
    };
    const Case cases[] = {
        {"texts", jsonOf({{"fromName", "Mallory"}, {"to", "All"}, {"message", "psst"}})},
        {"joins", jsonOf(controlMessage(ChatController::Join, "MALLORY"))},
    };
    int name = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.flood);
        member.startCommunication();
        lookUps = 0;
        delegateOf(member).deliveries.clear();
        // Ten seconds of 5 000 new names a second; the newcomer's join comes after each second's flood
        // and once a lobby tick.
        for (int second = 0; second < 10; ++second) {
            for (int index = 0; index < 5000; ++index)
                receiveFrom(member, "STRANGER-" + std::to_string(name++), c.payload);
            if (second % 5 == 0)
                receiveFrom(member, "NEWCOMER", newcomersJoin);
            QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
            clock->advanceMillis(1000);
        }
        const auto joins = delegateOf(member).ofType(ChatController::Join);
        ASSERT_EQ(joins.size(), 1u);
        EXPECT_EQ(joins[0].fromID, "NEWCOMER");
        EXPECT_EQ(delegateOf(member).deliveries.size(), 1u) << "nothing of the strangers'";
        EXPECT_TRUE(member.peerConnectionManager()->isPeerConfirmed("NEWCOMER"));
        EXPECT_LE(lookUps, 10) << "at most once a second";
        member.stopCommunication();
    }
}

} // namespace
