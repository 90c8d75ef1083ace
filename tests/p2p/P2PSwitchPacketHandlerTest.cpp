/*
 * Tests how the switch handles datagrams arriving from raw peers: ping requests and responses,
 * knocks, data messages, control messages carried inside data messages, and the caps on its
 * tables. The switch under test answers as "me". `deliver` feeds it a datagram from a chosen
 * address, and `nextSentTo` and `receivedBeforeKnockAnswer` read what it sent back. An empty
 * result from the latter means nothing arrived before its knock was answered. Most tests first
 * call `introduce`, which vouches for the peer's address through service "GS" and pings. The
 * session id it returns is then put into data messages.
 */
#include "OfflineSwitch.h"
#include "p2p/P2PSwitchControl.h"
#include "p2p/P2PSwitchPackets.h"

#include <gtest/gtest.h>
#include <set>

namespace kit {
namespace {

using Bytes = RawPeer::Bytes;
// Short names for the packet types used to frame datagrams and to compare with received type
// bytes.
constexpr auto kPingRequestType = P2PSwitchPacketType::PingRequest;
constexpr auto kPingResponseType = P2PSwitchPacketType::PingResponse;
constexpr auto kDataMessageType = P2PSwitchPacketType::DataMessage;

struct ControlPayload {
    Bytes bytes;
    bool write(MemoryWriter& writer) const { return writer.writeBytes(bytes); }
};

class P2PSwitchPacketHandlerTest : public ::testing::Test {
protected:
    // Pings the switch as host "B" from the peer, at an address vouched for as a found-host report would,
    // and returns the switch's session id for it.
    std::uint64_t introduce(RawPeer& from) {
        // `_addPeerHost` makes "B" a peer host. The "GS" report vouches for the peer's address,
        // which a ping needs before it gets an answer.
        node.sw->_setReportedAddress(node.sw->_addPeerHost("B"), "GS", from.address());
        node.deliver(from.address(), RawPeer::datagram(kPingRequestType, PingRequest{"B", "", 42}));
        auto reply = node.nextSentTo(from);
        EXPECT_TRUE(reply && reply->type == static_cast<std::uint8_t>(kPingResponseType));
        // Returns 0 when no readable PingResponse came back; callers assert a non-zero id.
        auto response = PingResponse::read(reply->body);
        return response ? response->responderSessionId : 0;
    }
    Bytes dataTo(std::uint64_t sessionId, const std::string& sender, const std::string& receiver,
                 std::uint64_t id, const Bytes& payload) {
        // Frames a DataMessage: the receiver's session id, the sender and receiver names, a
        // message id and the payload.
        return RawPeer::datagram(kDataMessageType, DataMessage{sessionId, sender, receiver, id, payload});
    }

    OfflineSwitch node;
    RawPeer peer;
};

TEST_F(P2PSwitchPacketHandlerTest, PingRequestFromANewNameMakesAHostAndIsAnsweredOnceItsAddressIsVouched) {
    // The first ping under an unknown name creates the host but no session, and gets no answer.
    node.deliver(peer.address(), RawPeer::datagram(kPingRequestType, PingRequest{"B", "", 4242}));
    auto host = node.host("B");
    ASSERT_TRUE(host) << "the new name is looked up with the name service";
    EXPECT_TRUE(host->directSessions().empty());
    const auto beforeAnswer = node.receivedBeforeKnockAnswer(peer);
    ASSERT_TRUE(beforeAnswer);
    EXPECT_TRUE(beforeAnswer->empty()) << "nobody vouched for the address yet";

    node.sw->_setReportedAddress(host, "GS", peer.address());
    // Once the address is vouched for, the same ping creates a session. It stays not alive with a
    // receive time of 0, since a request does not count as a receive.
    node.deliver(peer.address(), RawPeer::datagram(kPingRequestType, PingRequest{"B", "", 4242}));
    auto sessions = host->directSessions();
    ASSERT_EQ(sessions.size(), 1u);
    EXPECT_EQ(sessions[0]->address, peer.address());
    EXPECT_FALSE(sessions[0]->alive);
    EXPECT_EQ(sessions[0]->lastReceiveTime, 0);

    auto reply = node.nextSentTo(peer);
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->type, static_cast<std::uint8_t>(kPingResponseType));
    auto response = PingResponse::read(reply->body);
    ASSERT_TRUE(response);
    EXPECT_EQ(response->targetName, "B");
    EXPECT_EQ(response->responderName, "me");
    EXPECT_EQ(response->echoedTime, 4242);
    // The reply echoes the request's time and gives the switch's local id for the new session.
    EXPECT_EQ(response->responderSessionId, sessions[0]->localSessionId);
}

TEST_F(P2PSwitchPacketHandlerTest, RefusedPingRequestsChangeNothingAndGetNoAnswer) {
    // One byte over the 64-byte limit on names.
    const std::string longName(65, 'x');
    const std::vector<PingRequest> refused{
        {"me", "", 1},     // its own LAN broadcast coming back
        {"B", "C", 1},     // meant for another host
        {longName, "", 1}, // name over 64 bytes
        {"B", longName, 1},
    };
    for (const PingRequest& request : refused)
        node.deliver(peer.address(), RawPeer::datagram(kPingRequestType, request));
    // A ping-typed packet whose body is eight zero bytes is refused as well.
    node.deliver(peer.address(), RawPeer::seal(static_cast<std::uint8_t>(kPingRequestType), Bytes(8)));
    EXPECT_FALSE(node.host("B"));
    // None of the refused requests created a host, not even one named after the switch itself.
    EXPECT_FALSE(node.host("me"));
    // A switch of another test may still ping the port the peer now has; that is not the switch's answer.
    RawPeer elsewhere;
    elsewhere.sendTo(peer.address(), RawPeer::datagram(kPingRequestType, PingRequest{"C", "B", 1}));
    const auto beforeAnswer = node.receivedBeforeKnockAnswer(peer);
    ASSERT_TRUE(beforeAnswer);
    EXPECT_TRUE(beforeAnswer->empty()) << "a refused request gets no answer";
}

TEST_F(P2PSwitchPacketHandlerTest, PingResponseTeachesTheKnownHostsSessionItsPeerId) {
    // A response arriving before any host "B" exists is dropped without creating one.
    node.deliver(peer.address(), RawPeer::datagram(kPingResponseType, PingResponse{"me", "B", 1, 2, 77}));
    EXPECT_FALSE(node.host("B")) << "a response makes no host";

    node.sw->addHost("B");
    const auto host = node.host("B");
    ASSERT_TRUE(host);
    node.sw->_setReportedAddress(host, "GS", peer.address());
    // Advancing the clock makes the later check show the accepted response stamps lastReceiveTime
    // from the steady clock.
    node.clock->advanceMillis(1234);
    node.deliver(peer.address(), RawPeer::datagram(kPingResponseType, PingResponse{"other", "B", 1, 2, 77}));
    EXPECT_TRUE(host->directSessions().empty()) << "a response for another target is dropped";
    RawPeer elsewhere;
    node.deliver(elsewhere.address(),
                 RawPeer::datagram(kPingResponseType, PingResponse{"me", "B", 1, 2, 78}));
    EXPECT_TRUE(host->directSessions().empty()) << "a response from an address nobody vouched for is dropped";

    // From the vouched address and aimed at "me", the response creates the session and stores 77
    // as its peer id.
    node.deliver(peer.address(), RawPeer::datagram(kPingResponseType, PingResponse{"me", "B", 1, 2, 77}));
    auto sessions = host->directSessions();
    ASSERT_EQ(sessions.size(), 1u);
    EXPECT_EQ(sessions[0]->peerSessionId, 77u);
    EXPECT_EQ(sessions[0]->lastReceiveTime, node.clock->steadyMicros());
}

TEST_F(P2PSwitchPacketHandlerTest, DataMessagesNeedTheSessionIdAndBothNames) {
    // The session id the switch gave to "B"; messages must carry it.
    const std::uint64_t id = introduce(peer);
    ASSERT_NE(id, 0u);
    RawPeer elsewhere;
    node.deliver(peer.address(), dataTo(id, "C", "me", 5, {'x'}));     // sender is not the session's host
    node.deliver(peer.address(), dataTo(id, "B", "other", 5, {'x'}));  // receiver is not this switch
    node.deliver(peer.address(), dataTo(id + 1, "B", "me", 5, {'x'})); // no such session
    node.deliver(elsewhere.address(), dataTo(id, "B", "me", 7, {'o', 'k'})); // another source address is fine
    node.deliver(peer.address(), dataTo(id, "B", "me", 8, {}));              // an empty payload is a message

    // Only messages 7 and 8 pass, in arrival order: the source address does not matter, but the
    // session id and both names must match.
    auto messages = node.listener->messages();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].from, "B");
    EXPECT_EQ(messages[0].id, 7u);
    EXPECT_EQ(messages[0].data, "ok");
    EXPECT_EQ(messages[1].id, 8u);
    EXPECT_EQ(messages[1].data, "");
    const auto host = node.host("B");
    ASSERT_TRUE(host);
    ASSERT_EQ(host->directSessions().size(), 1u);
    // An accepted message counts as a receive for the session.
    EXPECT_NE(host->directSessions()[0]->lastReceiveTime, 0);
}

TEST_F(P2PSwitchPacketHandlerTest, RemovedHostsSessionIdsAreDroppedAndTheNameStartsAfresh) {
    const std::uint64_t id = introduce(peer);
    // Removing a host succeeds once; a second removal reports false.
    ASSERT_TRUE(node.sw->removeHost("B"));
    EXPECT_FALSE(node.sw->removeHost("B"));
    // The removed host's session id no longer maps to any session, so the message is dropped.
    node.deliver(peer.address(), dataTo(id, "B", "me", 5, {'x'}));
    EXPECT_TRUE(node.listener->messages().empty());
    auto host = node.sw->addHost("B");
    ASSERT_TRUE(host);
    // Adding the name again gives a host with no sessions left over from before.
    EXPECT_TRUE(host->getDirectSessions().empty());
}

TEST_F(P2PSwitchPacketHandlerTest, AddressRequestIsAnsweredWithTheFirstSixteenUsableAddresses) {
    // Loopback, unspecified and multicast interfaces are expected to be skipped. The 20 "eth" ones
    // follow, and only the first sixteen are reported.
    node.interfaces.push_back({"lo", IPAddress::parse("127.0.0.1"), IPAddress::parse("255.0.0.0")});
    node.interfaces.push_back({"x", IPAddress::parse("0.0.0.0"), IPAddress::parse("255.0.0.0")});
    node.interfaces.push_back({"m", IPAddress::parse("224.0.0.1"), IPAddress::parse("255.0.0.0")});
    for (int i = 1; i <= 20; ++i)
        node.interfaces.push_back(
            {"eth", IPAddress::parse("10.0.0." + std::to_string(i)), IPAddress::parse("255.255.255.0")});
    const std::uint64_t id = introduce(peer);
    // The peer learns the switch's id for it from a PingResponse of the switch.
    node.deliver(peer.address(), RawPeer::datagram(kPingResponseType, PingResponse{"me", "B", 1, 2, 99}));

    // Code 1 with trailing bytes is still a request.
    node.deliver(peer.address(), dataTo(id, "B", "me", 0, {1, 0xFF, 0xFF}));
    // The reply is a DataMessage addressed with the peer's id (99) and message id 0. Its payload
    // starts with the Addresses code byte, followed by the list.
    auto reply = node.nextSentTo(peer);
    ASSERT_TRUE(reply);
    auto message = DataMessage::read(reply->body);
    ASSERT_TRUE(message);
    EXPECT_EQ(message->receiverSessionId, 99u);
    EXPECT_EQ(message->messageId, 0u);
    ASSERT_FALSE(message->payload.empty());
    EXPECT_EQ(message->payload[0], static_cast<std::uint8_t>(P2PSwitchControlCode::Addresses));
    auto addresses = P2PSwitchControl::readAddresses(message->payload.subspan(1));
    ASSERT_TRUE(addresses);
    ASSERT_EQ(addresses->size(), 16u);
    // Each address pairs an interface IP with the switch's own port, in interface order.
    EXPECT_EQ((*addresses)[0], SocketAddress(IPAddress::parse("10.0.0.1"), node.sw->port()));
    EXPECT_EQ((*addresses)[15], SocketAddress(IPAddress::parse("10.0.0.16"), node.sw->port()));
    EXPECT_TRUE(node.listener->messages().empty()) << "control messages never reach the listener";
}

TEST_F(P2PSwitchPacketHandlerTest, TheHostsLatestAddressListGivesItsPingAddresses) {
    const std::uint64_t id = introduce(peer);
    const auto host = node.host("B");
    ASSERT_TRUE(host);
    // Builds an Addresses control payload: the code byte, a var-uint count, then the texts. The
    // count may differ from the number of texts.
    auto addresses = [&](std::vector<std::string> texts, std::uint64_t count) {
        MemoryWriter writer;
        writer.writeU8(static_cast<std::uint8_t>(P2PSwitchControlCode::Addresses));
        writer.writeVarUInt(count);
        for (const std::string& text : texts)
            writer.writeString(text);
        return Bytes(writer.bytes().begin(), writer.bytes().end());
    };
    node.deliver(peer.address(), dataTo(id, "B", "me", 0, addresses({}, 0)));
    // An empty list leaves only the address vouched for by the name service.
    EXPECT_EQ(host->pingAddresses(), std::vector<SocketAddress>{peer.address()});

    // Three announced but two carried, one of them unreadable as an address; then a list of two.
    node.deliver(peer.address(), dataTo(id, "B", "me", 0, addresses({"10.1.1.1:15000", "nonsense"}, 3)));
    node.deliver(peer.address(), dataTo(id, "B", "me", 0, addresses({"10.1.1.1:15000", "[::1]:15001"}, 2)));
    const std::vector<SocketAddress> expected{peer.address(), SocketAddress::parse("10.1.1.1:15000"),
                                              SocketAddress::parse("[::1]:15001")};
    EXPECT_EQ(host->pingAddresses(), expected);
    // Listed addresses become ping targets, not scan targets, and no control message reaches the
    // listener.
    EXPECT_TRUE(host->scanAddresses().empty());
    EXPECT_TRUE(node.listener->messages().empty());

    // A later list replaces the one before: an address it no longer gives loses its session.
    RawPeer lan;
    node.deliver(peer.address(), dataTo(id, "B", "me", 0, addresses({lan.address().toString()}, 1)));
    // Listing the LAN address creates a session for it.
    ASSERT_TRUE(node.sw->_getDirectSession(host, lan.address()));
    // An empty list drops the LAN address together with its session, and only the vouched peer's
    // session remains.
    node.deliver(peer.address(), dataTo(id, "B", "me", 0, addresses({}, 0)));
    EXPECT_EQ(host->pingAddresses(), std::vector<SocketAddress>{peer.address()});
    EXPECT_EQ(host->directSessions().size(), 1u);
    EXPECT_FALSE(node.sw->_getDirectSession(host, lan.address()));
}

TEST_F(P2PSwitchPacketHandlerTest, KnockIsAnsweredWithAPingThatNamesNoTarget) {
    // A lone 0x02 byte draws no reply.
    node.deliver(peer.address(), {0x02});
    const auto beforeAnswer = node.receivedBeforeKnockAnswer(peer);
    ASSERT_TRUE(beforeAnswer);
    EXPECT_TRUE(beforeAnswer->empty()) << "a single byte other than 01 is ignored";

    // A lone 0x01 byte is a knock. It is answered with a PingRequest from "me" that names no
    // target.
    node.deliver(peer.address(), {0x01});
    auto ping = node.nextSentTo(peer);
    ASSERT_TRUE(ping);
    ASSERT_EQ(ping->type, static_cast<std::uint8_t>(kPingRequestType));
    auto request = PingRequest::read(ping->body);
    ASSERT_TRUE(request);
    EXPECT_EQ(request->senderName, "me");
    EXPECT_EQ(request->targetName, "");
    EXPECT_TRUE(node.sw->_hostsSnapshot().empty()) << "a knock changes nothing";
}

TEST_F(P2PSwitchPacketHandlerTest, SecondAddressOfAHostIsASecondSessionAndTheFirstKeepsCarrying) {
    RawPeer second;
    node.sw->addHost("B");
    const auto host = node.host("B");
    ASSERT_TRUE(host);
    // The host announces two addresses, the second peer's first.
    node.sw->_setAnnouncedAddresses(host, {second.address(), peer.address()});
    // The response from the second address is delivered first, so its session is the older one.
    node.deliver(second.address(), RawPeer::datagram(kPingResponseType, PingResponse{"me", "B", 1, 2, 21}));
    node.deliver(peer.address(), RawPeer::datagram(kPingResponseType, PingResponse{"me", "B", 1, 2, 22}));
    auto sessions = host->directSessions();
    ASSERT_EQ(sessions.size(), 2u);
    // Both sessions are forced alive, so the choice between them rests only on their age.
    for (const auto& session : sessions)
        session->alive = true;

    // Direct mode with two live sessions sends one copy, through the older session with peer id
    // 21.
    EXPECT_TRUE(node.sw->sendMessage("B", 3, "x", 1, P2PSwitchSendMode::Direct));
    auto arrived = node.nextSentTo(second);
    ASSERT_TRUE(arrived);
    auto message = DataMessage::read(arrived->body);
    ASSERT_TRUE(message);
    EXPECT_EQ(message->receiverSessionId, 21u);
    const auto toTheNewerSession = node.receivedBeforeKnockAnswer(peer);
    ASSERT_TRUE(toTheNewerSession);
    EXPECT_TRUE(toTheNewerSession->empty()) << "only the older session carries the message";
}

TEST_F(P2PSwitchPacketHandlerTest, SessionIdsAreRandomNonZeroAndDistinct) {
    std::set<std::uint64_t> ids;
    auto host = std::static_pointer_cast<_P2PSwitch_Impl::_Host>(node.sw->addHost("B"));
    ASSERT_TRUE(host);
    std::vector<SocketAddress> addresses;
    for (std::uint32_t port = 1; port <= 50; ++port)
        addresses.emplace_back(IPAddress::loopbackIPv4(), port);
    // Fifty announced loopback ports; a session is then requested for each.
    node.sw->_setAnnouncedAddresses(host, addresses);
    for (std::uint32_t port = 1; port <= 50; ++port) {
        const auto session = node.sw->_getDirectSession(host, SocketAddress(IPAddress::loopbackIPv4(), port));
        ASSERT_TRUE(session);
        ids.insert(session->localSessionId);
    }
    // All fifty ids are distinct and none is 0. The spread check rules out ids handed out by a
    // counter.
    EXPECT_EQ(ids.size(), 50u);
    EXPECT_EQ(ids.count(0), 0u);
    // A counter would give 50 neighbours; random ids spread over the whole range.
    EXPECT_GT(*ids.rbegin() - *ids.begin(), 1'000'000u);
}

TEST_F(P2PSwitchPacketHandlerTest, TablesFedByStrangersAreBounded) {
    auto host = std::static_pointer_cast<_P2PSwitch_Impl::_Host>(node.sw->addHost("B"));
    ASSERT_TRUE(host);
    // A host announces more addresses than it may have, and the name service reports one more: the list
    // keeps its first ones, and pings from every vouched address make no more sessions than the cap.
    std::vector<SocketAddress> announced;
    // Five more announced addresses than the per-host cap allows.
    for (std::uint32_t port = 1; port <= _P2PSwitch_Impl::kMaxAddressesPerHost + 5; ++port)
        announced.emplace_back(IPAddress::loopbackIPv4(), port);
    node.sw->_setAnnouncedAddresses(host, announced);
    node.sw->_setReportedAddress(host, "GS", SocketAddress(IPAddress::loopbackIPv4(), 9999));
    const auto addresses = host->pingAddresses();
    ASSERT_EQ(addresses.size(), _P2PSwitch_Impl::kMaxAddressesPerHost + 1);
    EXPECT_EQ(addresses.front().port(), 9999u);
    // The reported address (port 9999) comes first, and the announced list is cut after port
    // kMaxAddressesPerHost.
    EXPECT_EQ(addresses.back().port(), _P2PSwitch_Impl::kMaxAddressesPerHost);
    for (const SocketAddress& address : addresses)
        node.sw->_getDirectSession(host, address);
    // Requesting a session for every ping address still stops at the per-host session cap.
    EXPECT_EQ(host->directSessions().size(), _P2PSwitch_Impl::kMaxDirectSessionsPerHost);

    // Peer hosts created by incoming traffic stop at kMaxHosts, while addHost from the application
    // still succeeds beyond it.
    for (std::size_t i = 0; i < _P2PSwitch_Impl::kMaxHosts + 5; ++i)
        node.sw->_addPeerHost("stranger" + std::to_string(i));
    EXPECT_EQ(node.sw->_hostsSnapshot().size(), _P2PSwitch_Impl::kMaxHosts);
    EXPECT_TRUE(node.sw->addHost("friend")) << "the application's own hosts are not refused";
}

} // namespace
} // namespace kit
