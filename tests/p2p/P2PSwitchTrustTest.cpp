// Whom a switch believes: a direct session speaks for a host name only at an address that the name service's
// latest answer to the switch's own find gives for that name, or that the host's latest address list gives.
// Anyone can put the room host's name into a ping; from anywhere else it must neither get a session nor be
// heard as the host, and an address the latest reports no longer give loses its session.
#include "HnsTestHarness.h"
#include "LiveSwitch.h"
#include "OfflineSwitch.h"
#include "kit/MemoryWriter.h"
#include "nameservice/NameServiceServer.h"
#include "p2p/HnsWire.h"
#include "p2p/P2PSwitchControl.h"
#include "support/DevNameServiceParam.h"

#include <algorithm>
#include <gtest/gtest.h>

namespace kit {
namespace {

using testsupport::RecordingSwitchListener;

constexpr auto kPingRequestType = P2PSwitchPacketType::PingRequest;
constexpr auto kPingResponseType = P2PSwitchPacketType::PingResponse;

std::unique_ptr<devserver::NameServiceServer> startNameService(std::string& error,
                                                               Ref<ClockSource> clock = nullptr) {
    devserver::NameServiceConfig config;
    config.listen = {SocketAddress(IPAddress::loopbackIPv4(), 0)};
    config.clock = std::move(clock);
    return devserver::NameServiceServer::start(config, error);
}

// A found-host report as the name service words it: the name, its address and how long ago it was heard.
std::vector<std::uint8_t> foundHostReport(const std::string& hostName, const SocketAddress& address) {
    MemoryWriter writer;
    writer.writeU8(static_cast<std::uint8_t>(HnsMessageCode::FoundHost));
    writer.writeString(hostName);
    writer.writeString(address.toString());
    writer.writeU64(0);
    return {writer.bytes().begin(), writer.bytes().end()};
}

// A switch registered with the name service, whose rounds come faster than the application's so that a
// direct path forms within a few seconds.
struct ServedSwitch : LiveSwitch {
    ServedSwitch(const std::string& name, std::uint32_t servicePort) : LiveSwitch(name, 3000, 500) {
        if (sw)
            sw->connectToService(testsupport::devNameServiceParam("127.0.0.1", servicePort));
    }
};

bool heardDirectly(const std::vector<RecordingSwitchListener::Message>& messages, const std::string& from,
                   const std::string& text) {
    return std::any_of(messages.begin(), messages.end(), [&](const auto& message) {
        return message.from == from && message.data == text &&
               message.sessionType == P2PSwitchSessionType::DirectUdp;
    });
}

// Sends the text directly every 100 ms until the receiver hears it directly, for at most 20 s.
bool sendUntilHeardDirectly(ServedSwitch& from, ServedSwitch& to, const std::string& text) {
    for (int attempt = 0; attempt < 200; ++attempt) {
        from.sw->sendMessage(to.sw->hostName(), 1, text.data(), static_cast<std::uint32_t>(text.size()),
                             P2PSwitchSendMode::Direct);
        if (to.listener->waitFor(
                [&](const auto& messages) { return heardDirectly(messages, from.sw->hostName(), text); },
                100))
            return true;
    }
    return false;
}

// The switch's answer to the peer's ping, if one comes within the wait. Other datagrams are passed over.
std::optional<PingResponse> pingAnswer(RawPeer& peer, std::int64_t waitMillis) {
    while (std::optional<RawPeer::Received> received = peer.receive(waitMillis))
        if (received->type == static_cast<std::uint8_t>(kPingResponseType))
            return PingResponse::read(received->body);
    return std::nullopt;
}

TEST(P2PSwitchTrustTest, APingUnderTheHostsNameFromElsewhereGetsNoSessionAndItsKickIsNotHeard) {
    std::string error;
    auto nameService = startNameService(error);
    ASSERT_TRUE(nameService) << error;
    const std::uint32_t servicePort = nameService->addresses().at(0).port();
    ServedSwitch host("room-host", servicePort);
    ServedSwitch member("member", servicePort);
    ASSERT_TRUE(host.sw && member.sw);
    host.sw->addHost("member");
    member.sw->addHost("room-host");
    // The name service tells each where the other is, and the two reach each other directly.
    ASSERT_TRUE(sendUntilHeardDirectly(host, member, "welcome"));
    ASSERT_TRUE(sendUntilHeardDirectly(member, host, "thanks"));

    // Anyone can read the host's session id; a forger pings the member under it, then sends a kick on the
    // session it was given (or, given none, on a made-up one).
    RawPeer forger;
    forger.sendTo(member.address(),
                  RawPeer::datagram(kPingRequestType, PingRequest{"room-host", "member", 1}));
    const std::optional<PingResponse> answer = pingAnswer(forger, 1000);
    EXPECT_FALSE(answer) << "the forger was given a session under the host's name";
    const std::string kick = R"({"messageType":4,"fromId":"room-host","to":"All"})";
    const DataMessage forged{answer ? answer->responderSessionId : 1,
                             "room-host",
                             "member",
                             1,
                             {reinterpret_cast<const std::uint8_t*>(kick.data()), kick.size()}};
    forger.sendTo(member.address(), RawPeer::datagram(P2PSwitchPacketType::DataMessage, forged));

    // The real host still delivers, after the forged message has arrived.
    ASSERT_TRUE(sendUntilHeardDirectly(host, member, "still here"));
    for (const auto& message : member.listener->messages())
        EXPECT_NE(message.data, kick) << "the forged kick was heard as " << message.from;
    const auto hostEntry = member.sw->_getHost("room-host");
    ASSERT_TRUE(hostEntry);
    for (const auto& session : hostEntry->directSessions())
        EXPECT_NE(session->address.toString(), forger.address().toString());
}

// A host whose laptop lid was shut: after the name service's takeover silence a thief registers the host's
// name and the member, told so by the name service, takes the thief's pings and messages as the host's. Once
// the host has its name back, the thief's address is no longer the name service's word and loses its session.
TEST(P2PSwitchTrustTest, TheThiefOfASilentHostsNameIsNoLongerHeardOnceTheHostHasItBack) {
    const auto serviceClock = std::make_shared<testsupport::ManualClockSource>();
    const std::int64_t takeoverSilence = devserver::NameServiceConfig().takeoverSilenceMillis;
    std::string error;
    auto server = startNameService(error, serviceClock);
    ASSERT_TRUE(server) << error;
    const SocketAddress service = server->addresses().at(0);

    OfflineSwitch member("member");
    ASSERT_TRUE(member.sw->connectToService(testsupport::devNameServiceParam("127.0.0.1", service.port())));
    const Ref<HnsClient> memberClient = member.sw->getServiceClients("GS").at(0);
    memberClient->tick();
    ASSERT_TRUE(member.receiveUntil([&] { return memberClient->isConnected(); }));
    const auto roomHost = std::static_pointer_cast<_P2PSwitch_Impl::_Host>(member.sw->addHost("room-host"));
    // The member asks where the room host is, as its management round does, and waits for the answer.
    const auto find = [&](const SocketAddress& expected) {
        memberClient->findHost("room-host");
        return member.receiveUntil([&] {
            const auto addresses = roomHost->pingAddresses();
            return std::find(addresses.begin(), addresses.end(), expected) != addresses.end();
        });
    };
    const auto sessionAt = [&](const SocketAddress& address) -> Ref<_P2PSwitch_Impl::_DirectUdpSession> {
        for (const auto& session : roomHost->directSessions())
            if (session->address == address)
                return session;
        return nullptr;
    };
    const auto ping = [&](hnstest::LoopbackHnsClient& from) {
        const auto request = RawPeer::datagram(kPingRequestType, PingRequest{"room-host", "member", 1});
        from.socket->sendTo(member.address(), request.data(), request.size());
    };
    const auto sendData = [&](hnstest::LoopbackHnsClient& from, std::uint64_t sessionId,
                              const std::string& text) {
        const auto message =
            RawPeer::datagram(P2PSwitchPacketType::DataMessage,
                              DataMessage{sessionId,
                                          "room-host",
                                          "member",
                                          1,
                                          {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()}});
        from.socket->sendTo(member.address(), message.data(), message.size());
    };
    const auto heard = [&](const std::string& text) {
        const auto messages = member.listener->messages();
        return std::any_of(messages.begin(), messages.end(), [&](const auto& message) {
            return message.from == "room-host" && message.data == text;
        });
    };

    hnstest::LoopbackHnsClient host("room-host", service);
    host.client->tick();
    ASSERT_TRUE(hnstest::pumpUntil({&host}, [&] { return host.client->isConnected(); }));
    ASSERT_TRUE(find(host.address()));

    // The host falls silent; once the takeover silence has passed, the thief takes its name.
    serviceClock->advanceMillis(takeoverSilence + 1);
    hnstest::LoopbackHnsClient thief("room-host", service);
    thief.client->tick();
    ASSERT_TRUE(hnstest::pumpUntil({&thief}, [&] { return thief.client->isConnected(); }));
    ASSERT_TRUE(find(thief.address()));
    ping(thief);
    ASSERT_TRUE(member.receiveUntil([&] { return sessionAt(thief.address()) != nullptr; }));
    // The member's ping answer gave the thief the session's id.
    const std::uint64_t thiefSessionId = sessionAt(thief.address())->localSessionId;
    sendData(thief, thiefSessionId, "I am the host");
    ASSERT_TRUE(member.receiveUntil([&] { return heard("I am the host"); }));

    // The thief goes quiet at the name service, and the host registers again and has its name back.
    serviceClock->advanceMillis(takeoverSilence + 1);
    host.client->initializeSession();
    ASSERT_TRUE(hnstest::pumpUntil({&host}, [&] { return host.listener.connected == 2; }));
    ASSERT_TRUE(find(host.address()));
    EXPECT_EQ(roomHost->pingAddresses(), std::vector<SocketAddress>{host.address()});

    // The thief keeps talking on its session and pings again; the real host pings after it.
    sendData(thief, thiefSessionId, "still the host");
    ping(thief);
    ping(host);
    ASSERT_TRUE(member.receiveUntil([&] { return sessionAt(host.address()) != nullptr; }));
    EXPECT_FALSE(sessionAt(thief.address()));
    EXPECT_FALSE(member.sw->_getSessionById(thiefSessionId));
    EXPECT_FALSE(heard("still the host"));
}

class P2PSwitchVouchingTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        server = startNameService(error);
        ASSERT_TRUE(server) << error;
        ASSERT_TRUE(node.sw->connectToService(
            testsupport::devNameServiceParam("127.0.0.1", server->addresses().at(0).port())));
        client = node.sw->getServiceClients("GS").at(0);
        client->tick();
        ASSERT_TRUE(node.receiveUntil([&] { return client->isConnected(); }));
        host = std::static_pointer_cast<_P2PSwitch_Impl::_Host>(node.sw->addHost("B"));
    }

    // Whether a ping from the peer under the name "B" is answered.
    bool answersPingFrom(RawPeer& peer) {
        node.deliver(peer.address(), RawPeer::datagram(kPingRequestType, PingRequest{"B", "", 1}));
        const auto beforeKnockAnswer = node.receivedBeforeKnockAnswer(peer);
        return beforeKnockAnswer &&
               std::any_of(beforeKnockAnswer->begin(), beforeKnockAnswer->end(),
                           [](const RawPeer::Received& received) {
                               return received.type == static_cast<std::uint8_t>(kPingResponseType);
                           });
    }
    bool hasSessionAt(const RawPeer& peer) {
        const auto sessions = host->directSessions();
        return std::any_of(sessions.begin(), sessions.end(),
                           [&](const auto& session) { return session->address == peer.address(); });
    }

    std::unique_ptr<devserver::NameServiceServer> server;
    OfflineSwitch node;
    Ref<HnsClient> client;
    Ref<_P2PSwitch_Impl::_Host> host;
};

TEST_F(P2PSwitchVouchingTest, TheNameServicesLatestReportVouchesForAnAddressAndNoLongerForTheOneBefore) {
    RawPeer first;
    RawPeer moved;
    EXPECT_FALSE(answersPingFrom(first)) << "nobody vouched for this address yet";
    node.deliver(first.address(), RawPeer::datagram(kPingResponseType, PingResponse{"me", "B", 1, 2, 7}));
    EXPECT_TRUE(host->directSessions().empty()) << "neither a ping nor a response makes a session";

    node.sw->_onFoundHost(client.get(), {"B", first.address(), 0});
    EXPECT_TRUE(answersPingFrom(first));
    EXPECT_TRUE(hasSessionAt(first));

    // Its NAT gave the host a new public port: not trusted until the name service reports it there.
    EXPECT_FALSE(answersPingFrom(moved));
    EXPECT_FALSE(hasSessionAt(moved));
    node.sw->_onFoundHost(client.get(), {"B", moved.address(), 0});
    EXPECT_TRUE(answersPingFrom(moved));
    EXPECT_TRUE(hasSessionAt(moved));
    EXPECT_FALSE(hasSessionAt(first)) << "the latest report no longer gives the old address";
    EXPECT_FALSE(answersPingFrom(first));
}

TEST_F(P2PSwitchVouchingTest, AFoundHostReportThatAnswersNoFindOfTheSwitchVouchesForNothing) {
    // The name service's key is public: anyone who can forge its source address can write the switch a
    // report. The development server sends one the switch never asked for, as such a forger would.
    RawPeer forger;
    const auto forge = [&](const SocketAddress& address) {
        node.clock->advanceMillis(1);
        ASSERT_TRUE(server->sendInnerMessage("me", foundHostReport("B", address)));
        ASSERT_TRUE(
            node.receiveUntil([&] { return client->lastReceiveTime() == node.clock->steadyMicros(); }));
    };
    forge(forger.address());
    EXPECT_TRUE(host->pingAddresses().empty());
    EXPECT_FALSE(answersPingFrom(forger));
    EXPECT_FALSE(hasSessionAt(forger));

    // The answer to the switch's own find counts, once.
    hnstest::LoopbackHnsClient real("B", server->addresses().at(0));
    real.client->tick();
    ASSERT_TRUE(hnstest::pumpUntil({&real}, [&] { return real.client->isConnected(); }));
    client->findHost("B");
    ASSERT_TRUE(node.receiveUntil([&] { return !host->pingAddresses().empty(); }));
    EXPECT_EQ(host->pingAddresses(), std::vector<SocketAddress>{real.address()});
    forge(forger.address());
    EXPECT_EQ(host->pingAddresses(), std::vector<SocketAddress>{real.address()}) << "the find was answered";
    EXPECT_FALSE(answersPingFrom(forger));
}

TEST_F(P2PSwitchVouchingTest, AddressesTheHostAnnouncesThroughTheRelayVouchForThem) {
    hnstest::LoopbackHnsClient peer("B", server->addresses().at(0));
    peer.client->tick();
    ASSERT_TRUE(hnstest::pumpUntil({&peer}, [&] { return peer.client->isConnected(); }));
    RawPeer lan;
    EXPECT_FALSE(answersPingFrom(lan));

    MemoryWriter writer;
    const std::vector<std::string> texts{lan.address().toString()};
    ASSERT_TRUE(P2PSwitchControl::writeAddresses(writer, texts));
    peer.client->sendMessage("me", 0, writer.bytes().data(), static_cast<std::uint32_t>(writer.length()));
    ASSERT_TRUE(node.receiveUntil([&] { return !host->pingAddresses().empty(); }));
    EXPECT_TRUE(answersPingFrom(lan));
    EXPECT_TRUE(hasSessionAt(lan));
}

} // namespace
} // namespace kit
