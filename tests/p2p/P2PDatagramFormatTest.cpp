/*
 * Pins the switch's datagram format: the 8-byte header with its mask and checksum, how classify
 * sorts received bytes into knocks, switch, name-service or ignored datagrams, how ping and data
 * packets read and accept names, and how addresses are chosen, written and read. Each test builds
 * bytes with sealed or a MemoryWriter and checks them against fixed bytes or the matching read
 * call.
 */
#include "kit/MemoryWriter.h"
#include "p2p/P2PDatagram.h"
#include "p2p/P2PPacketHeader.h"
#include "p2p/P2PSwitchControl.h"
#include "p2p/P2PSwitchPacketType.h"
#include "p2p/P2PSwitchPackets.h"

#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace kit {
namespace {

using Bytes = std::vector<std::uint8_t>;

constexpr auto kPingRequest = static_cast<std::uint8_t>(P2PSwitchPacketType::PingRequest);
// With this clock the header word is the bytes 88 67 45 23 for a type-8 packet.
constexpr Time kClock = 0x02345678;

// A sealed datagram of the given type around body.
Bytes sealed(std::uint8_t type, const Bytes& body, Time clock = kClock) {
    // Room for the header followed by the body; seal fills the header in place and masks the body
    // of switch types (8 here, not name-service type 3), so the body is copied in first.
    Bytes datagram(P2PPacketHeader::kSize + body.size());
    std::copy(body.begin(), body.end(), datagram.begin() + P2PPacketHeader::kSize);
    P2PPacketHeader::seal(datagram, type, clock);
    return datagram;
}

Bytes bodyOf(const PingRequest& request) {
    MemoryWriter writer;
    // A failed write is recorded as a test failure, yet the bytes written so far are still
    // returned.
    EXPECT_TRUE(request.write(writer));
    return {writer.bytes().begin(), writer.bytes().end()};
}

TEST(P2PPacketHeaderTest, PingRequestMatchesTheKnownDatagram) {
    const PingRequest request{"A", "", 0x0011223344556677};
    const Bytes datagram = sealed(kPingRequest, bodyOf(request));
    // The whole sealed datagram byte for byte; a change to header layout, mask, checksum or
    // PingRequest encoding shows up here.
    const Bytes expected{0x88, 0x03, 0xE6, 0x84, 0x88, 0x67, 0x45, 0x23, 0x89, 0x26,
                         0x45, 0x54, 0xEE, 0x32, 0x01, 0x10, 0xAA, 0x76, 0x45};
    EXPECT_EQ(datagram, expected);

    // classify gets a copy, so datagram stays as sent; the type and unmasked body must then parse
    // back to the same three fields.
    Bytes received = datagram;
    const P2PDatagram classified = P2PDatagram::classify(received);
    ASSERT_EQ(classified.kind, P2PDatagram::Kind::Switch);
    EXPECT_EQ(classified.type, kPingRequest);
    const auto read = PingRequest::read(classified.body);
    ASSERT_TRUE(read);
    EXPECT_EQ(read->senderName, "A");
    EXPECT_EQ(read->targetName, "");
    EXPECT_EQ(read->sentTime, 0x0011223344556677);
}

TEST(P2PPacketHeaderTest, NameServicePacketsAreNotMasked) {
    const Bytes body{1, 2, 3, 4, 5};
    const Bytes datagram = sealed(3, body);
    // The bytes after the 8-byte header equal the body exactly, yet the header still carries the
    // type and a matching checksum.
    EXPECT_EQ(Bytes(datagram.begin() + 8, datagram.end()), body);
    EXPECT_EQ(P2PPacketHeader::read(datagram).type(), 3);
    EXPECT_TRUE(P2PPacketHeader::checksumMatches(datagram));
}

TEST(P2PPacketHeaderTest, MaskRepeatsTheWordOverABodyOfAnyLength) {
    const Bytes word{0x88, 0x67, 0x45, 0x23};
    // Lengths below, at and past the 8-byte groups the mask is applied in, with and without a tail.
    for (std::size_t length : {1u, 7u, 8u, 13u, 16u, 21u}) {
        SCOPED_TRACE(length);
        const Bytes datagram = sealed(kPingRequest, Bytes(length, 0x00));
        // A zero body shows the mask itself: the word's bytes, the last repetition cut short.
        Bytes mask;
        // Length 7, for example, gives 88 67 45 23 88 67 45.
        for (std::size_t k = 0; k < length; ++k)
            mask.push_back(word[k % 4]);
        EXPECT_EQ(Bytes(datagram.begin() + 8, datagram.end()), mask);
    }
}

// Datagrams as they arrive, and what the switch makes of them.
TEST(P2PDatagramTest, ClassifiesEveryKindOfReceivedDatagram) {
    // Byte 9 is the second body byte, so flipping one of its bits leaves the header's checksum
    // stale.
    Bytes badChecksum = sealed(kPingRequest, {1, 2, 3});
    badChecksum[9] ^= 0x40;
    Bytes unmaskedBeforeSending = sealed(kPingRequest, {1, 2, 3});
    // Applying the mask again gives back the plain body, which no longer matches the checksum seal
    // took, so classify must ignore it.
    P2PPacketHeader::applyMask(unmaskedBeforeSending);

    struct Case {
        const char* what;
        Bytes datagram;
        P2PDatagram::Kind kind;
        // type and bodySize are compared only for Switch and NameService cases; the others leave
        // the zero defaults unused.
        std::uint8_t type = 0;
        std::size_t bodySize = 0;
    };
    // Only the single byte 0x01 is a knock and anything shorter than the header is ignored; of the
    // sealed types tried, 0 and 3 are name service, 8 and 10 switch, 11 and 15 ignored.
    const std::vector<Case> cases{
        {"nothing received", {}, P2PDatagram::Kind::Ignored},
        {"knock", {0x01}, P2PDatagram::Kind::Knock},
        {"other single byte", {0x02}, P2PDatagram::Kind::Ignored},
        {"seven bytes", Bytes(7, 0x01), P2PDatagram::Kind::Ignored},
        {"bad checksum", badChecksum, P2PDatagram::Kind::Ignored},
        {"body unmasked before the checksum", unmaskedBeforeSending, P2PDatagram::Kind::Ignored},
        {"type 8, empty body", sealed(kPingRequest, {}), P2PDatagram::Kind::Switch, 8, 0},
        {"type 3", sealed(3, {9, 9}), P2PDatagram::Kind::NameService, 3, 2},
        {"type 0", sealed(0, {}), P2PDatagram::Kind::NameService, 0, 0},
        {"type 10", sealed(10, {1, 2, 3, 4, 5}), P2PDatagram::Kind::Switch, 10, 5},
        {"type 11", sealed(11, {1, 2, 3}), P2PDatagram::Kind::Ignored},
        {"type 15", sealed(15, {}), P2PDatagram::Kind::Ignored},
    };
    // Each case is copied, so classify works on a datagram of its own rather than on the const
    // table.
    for (Case c : cases) {
        SCOPED_TRACE(c.what);
        const P2PDatagram classified = P2PDatagram::classify(c.datagram);
        EXPECT_EQ(classified.kind, c.kind);
        if (c.kind == P2PDatagram::Kind::Switch || c.kind == P2PDatagram::Kind::NameService) {
            EXPECT_EQ(classified.type, c.type);
            EXPECT_EQ(classified.body.size(), c.bodySize);
        }
    }
}

TEST(P2PDatagramTest, SwitchBodyIsUnmaskedAndNameServiceBodyLeftAsSent) {
    Bytes switchPacket = sealed(10, {1, 2, 3, 4, 5});
    // For type 10 classify hands back the body with the mask removed; for type 3 the sent bytes
    // come back unchanged.
    const auto switchBody = P2PDatagram::classify(switchPacket).body;
    EXPECT_EQ(Bytes(switchBody.begin(), switchBody.end()), (Bytes{1, 2, 3, 4, 5}));
    Bytes nameServicePacket = sealed(3, {1, 2, 3});
    const auto nameServiceBody = P2PDatagram::classify(nameServicePacket).body;
    EXPECT_EQ(Bytes(nameServiceBody.begin(), nameServiceBody.end()), (Bytes{1, 2, 3}));
}

TEST(P2PSwitchPacketsTest, EmptyPingRequestBodyIsUnreadable) {
    EXPECT_FALSE(PingRequest::read({}));
}

TEST(P2PSwitchPacketsTest, PingRequestAcceptance) {
    struct Case {
        const char* sender;
        const char* target;
        bool accepted;
    };
    // The receiver is "me".
    const std::vector<Case> cases{
        {"peer", "", true}, {"peer", "me", true}, {"peer", "other", false},
        {"me", "", false},  {"me", "me", false},  {"peer", "ME", false},
    };
    // The receiver is accepted only when the sender is someone else and the target is empty or
    // exactly its name; "ME" shows the match is case-sensitive.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.sender) + " -> " + c.target);
        EXPECT_EQ((PingRequest{c.sender, c.target, 1}.isAcceptedBy("me")), c.accepted);
    }
}

TEST(P2PSwitchPacketsTest, HostNameOf65BytesMakesEveryPacketUnreadable) {
    // 64 bytes is the longest host name a read accepts; at 65 each of the three packet types fails
    // to read, whichever name field holds it.
    const std::string longest(64, 'h');
    const std::string tooLong(65, 'h');
    auto pingRequest = [](const std::string& name) {
        MemoryWriter writer;
        PingRequest{name, "", 1}.write(writer);
        return PingRequest::read(writer.bytes()).has_value();
    };
    auto pingResponse = [](const std::string& name) {
        MemoryWriter writer;
        PingResponse{"me", name, 1, 2, 3}.write(writer);
        return PingResponse::read(writer.bytes()).has_value();
    };
    auto dataMessage = [](const std::string& name) {
        MemoryWriter writer;
        DataMessage{7, name, "me", 1, {}}.write(writer);
        return DataMessage::read(writer.bytes()).has_value();
    };
    EXPECT_TRUE(pingRequest(longest));
    EXPECT_FALSE(pingRequest(tooLong));
    EXPECT_TRUE(pingResponse(longest));
    EXPECT_FALSE(pingResponse(tooLong));
    EXPECT_TRUE(dataMessage(longest));
    EXPECT_FALSE(dataMessage(tooLong));
}

TEST(P2PSwitchPacketsTest, PingResponseNeedsEveryFieldAndOurName) {
    MemoryWriter writer;
    // The first name is the one that accepts the response; then come responder name, echoed time,
    // response time and responder session id.
    PingResponse{"me", "peer", 11, 22, 0x1234567890}.write(writer);
    const auto response = PingResponse::read(writer.bytes());
    ASSERT_TRUE(response);
    EXPECT_EQ(response->responderName, "peer");
    EXPECT_EQ(response->echoedTime, 11);
    EXPECT_EQ(response->responseTime, 22);
    EXPECT_EQ(response->responderSessionId, 0x1234567890u);
    EXPECT_TRUE(response->isAcceptedBy("me"));
    EXPECT_FALSE(response->isAcceptedBy("peer"));
    // Dropping only the final byte makes read fail: a truncated response is refused, not read with
    // a field missing.
    EXPECT_FALSE(PingResponse::read(writer.bytes().first(writer.length() - 1)));
}

TEST(P2PSwitchPacketsTest, DataMessageCarriesItsPayloadAndChecksBothNames) {
    const Bytes payload{'h', 'i'};
    MemoryWriter writer;
    DataMessage{42, "peer", "me", 1, payload}.write(writer);
    const auto message = DataMessage::read(writer.bytes());
    ASSERT_TRUE(message);
    EXPECT_EQ(message->receiverSessionId, 42u);
    EXPECT_EQ(Bytes(message->payload.begin(), message->payload.end()), payload);
    // Both names must match: the receiver's own and the sender it expects.
    EXPECT_TRUE(message->isAcceptedBy("me", "peer"));
    EXPECT_FALSE(message->isAcceptedBy("me", "someone else"));
    EXPECT_FALSE(message->isAcceptedBy("not me", "peer"));

    MemoryWriter empty;
    // With 0 in the fourth field and no payload the message still reads, with an empty payload.
    DataMessage{42, "peer", "me", 0, {}}.write(empty);
    const auto control = DataMessage::read(empty.bytes());
    ASSERT_TRUE(control);
    EXPECT_TRUE(control->payload.empty());
    EXPECT_FALSE(DataMessage::read(empty.bytes().first(empty.length() - 1)));
}

TEST(P2PSwitchControlTest, AnnouncesUsableIPv4AddressesOnly) {
    std::vector<NetworkInterface> interfaces{
        {"lo", IPAddress::parse("127.0.0.1"), {}},       {"eth0", IPAddress::parse("192.168.1.20"), {}},
        {"none", IPAddress::parse("0.0.0.0"), {}},       {"mc", IPAddress::parse("224.0.0.1"), {}},
        {"bc", IPAddress::parse("255.255.255.255"), {}}, {"wlan0", IPAddress::parse("10.0.0.5"), {}},
    };
    EXPECT_EQ(P2PSwitchControl::announcedAddresses(interfaces, 15000),
              (std::vector<std::string>{"192.168.1.20:15000", "10.0.0.5:15000"}));

    std::vector<NetworkInterface> many;
    for (int i = 1; i <= 20; ++i) {
        many.push_back({"eth", IPAddress::fromIPv4Value(0x0A000000 + i), {}});
    }
    const auto announced = P2PSwitchControl::announcedAddresses(many, 1);
    ASSERT_EQ(announced.size(), 16u);
    EXPECT_EQ(announced.back(), "10.0.0.16:1");
}

TEST(P2PSwitchControlTest, AddressesRoundTripAndSkipWhatDoesNotParse) {
    const std::vector<std::string> texts{"192.168.1.20:15000", "", "not an address", "[2001:db8::1]:15000",
                                         "10.0.0.1:15000x"};
    MemoryWriter writer;
    // The written form starts with the Addresses control code; readAddresses is given what follows
    // it.
    ASSERT_TRUE(P2PSwitchControl::writeAddresses(writer, texts));
    EXPECT_EQ(writer.bytes()[0], static_cast<std::uint8_t>(P2PSwitchControlCode::Addresses));
    const auto addresses = P2PSwitchControl::readAddresses(writer.bytes().subspan(1));
    ASSERT_TRUE(addresses);
    // The empty, non-address and trailing-junk texts are gone; the bracketed IPv6 address survives
    // beside the IPv4 one.
    EXPECT_EQ(*addresses, (std::vector<SocketAddress>{SocketAddress::parse("192.168.1.20:15000"),
                                                      SocketAddress::parse("[2001:db8::1]:15000")}));
}

TEST(P2PSwitchControlTest, AddressesThatEndEarlyKeepWhatWasRead) {
    MemoryWriter writer;
    // A count of 3 followed by only two strings: read keeps those two instead of failing, while an
    // empty input yields nothing.
    writer.writeVarUInt(3);
    writer.writeString("10.0.0.1:1");
    writer.writeString("10.0.0.2:2");
    const auto addresses = P2PSwitchControl::readAddresses(writer.bytes());
    ASSERT_TRUE(addresses);
    EXPECT_EQ(addresses->size(), 2u);
    EXPECT_FALSE(P2PSwitchControl::readAddresses({}));

    MemoryWriter request;
    ASSERT_TRUE(P2PSwitchControl::writeRequestAddresses(request));
    EXPECT_EQ(Bytes(request.bytes().begin(), request.bytes().end()), Bytes{0x01});
}

} // namespace
} // namespace kit
