// The name-service client against a scripted server: a bare loopback socket whose datagrams the tests take
// apart byte by byte, and server packets the tests build themselves.

#include "HnsTestHarness.h"
#include "kit/Aes256Cbc.h"
#include "kit/MemoryReader.h"
#include "kit/MemoryWriter.h"
#include "kit/Sha256.h"
#include "p2p/HnsWire.h"
#include "p2p/P2PPacketHeader.h"
#include "p2p/_HnsClientUdp_Impl.h"

#include <gtest/gtest.h>

namespace hnstest {
namespace {

using Bytes = std::vector<std::uint8_t>;

const std::string kKey(kit::HnsDefaults::kServiceKey);
// Packets are opened and built with AES-256-CBC under the SHA-256 of the service key, so the tests
// hash the key the same way the client does.
const kit::Sha256Digest kKeyHash = kit::sha256(kKey);

// Each test gets a loopback socket bound to a free port as the server, and a client aimed at it.
// The members must stay in this order, because serverAddress is taken from the bound server before
// client is built with it.
class HnsClientWireTest : public ::testing::Test {
protected:
    // The client's host name is 36 characters long, which fixes the size of the init packet
    // checked below.
    HnsClientWireTest()
        : server(kit::Socket::create(kit::IPAddress::Family::IPv4)), serverAddress(bindServer(server)),
          client("0f4a8c52-3b7e-4d1a-9c6f-2e8b5a7d9c10", serverAddress) {}

    static kit::SocketAddress bindServer(const kit::Ref<kit::Socket>& socket) {
        socket->bind(kit::SocketAddress(kit::IPAddress::loopbackIPv4(), 0));
        return socket->localAddress();
    }

    // The next datagram the client sent to the server; empty when none is waiting.
    Bytes nextDatagram() {
        kit::SocketEvent event;
        event.add(server);
        // Anything other than readable within the wait, including a timeout, gives an empty
        // result.
        if (event.wait(2000) != kit::SocketEvent::Result::Readable) {
            return {};
        }
        Bytes buffer(kit::kP2PMaxDatagramSize);
        kit::SocketAddress from;
        const ssize_t n = server->receiveFrom(buffer.data(), buffer.size(), from);
        // A failed receive leaves an empty buffer and never a negative size.
        buffer.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
        return buffer;
    }
    // This does not wait: it counts only a receive that would block as nothing sent, so it sees
    // only datagrams that have already arrived.
    bool nothingSent() {
        Bytes buffer(16);
        kit::SocketAddress from;
        return server->receiveFrom(buffer.data(), buffer.size(), from) == kit::Socket::kWouldBlock;
    }

    // Hands a packet straight to the client's receive path as if it came from its socket. The
    // return value tells whether the client claimed the packet.
    bool deliver(std::uint8_t type, const Bytes& body, const kit::SocketAddress& from) {
        return client.client->processReceivedPacket(from, type, body.data(),
                                                    static_cast<std::uint32_t>(body.size()));
    }
    bool deliver(kit::HnsPacketType type, const Bytes& body) {
        return deliver(static_cast<std::uint8_t>(type), body, serverAddress);
    }

    // A fresh random IV for each body, with the plaintext encrypted under the key hash.
    static Bytes encrypted(const Bytes& plaintext) {
        Bytes body;
        kit::HnsWire::appendEncrypted(body, kKeyHash, kit::HnsWire::randomIv(), plaintext);
        return body;
    }
    // InitializeSessionReply plaintext: the u64 session id, then the client's address as the
    // server sees it.
    static Bytes initReply(std::uint64_t sessionId, const std::string& address) {
        kit::MemoryWriter writer;
        writer.writeU64(sessionId);
        writer.writeString(address);
        return encrypted({writer.bytes().begin(), writer.bytes().end()});
    }
    // The inner bytes are wrapped with the check by withCheck and then encrypted, which is the
    // form of a ServerMessage body.
    static Bytes serverMessage(const Bytes& inner) { return encrypted(kit::HnsWire::withCheck(inner)); }

    // Takes the client from nothing to a session with the given id.
    void connect(std::uint64_t sessionId = 0x1122334455667788) {
        client.client->tick();
        // The reply is delivered only after the first tick has sent an init.
        ASSERT_FALSE(nextDatagram().empty());
        ASSERT_TRUE(
            deliver(kit::HnsPacketType::InitializeSessionReply, initReply(sessionId, "203.0.113.9:40000")));
        ASSERT_TRUE(client.client->isConnected());
    }

    // The session id, IV and decrypted plaintext of a ClientMessage datagram, checked for its header.
    struct ClientMessage {
        std::uint64_t sessionId = 0;
        Bytes iv;
        Bytes ciphertext;
        Bytes inner;
    };
    // Layout: 8 header bytes, the u64 session id, a 16-byte IV, then ciphertext. The ciphertext
    // decrypts to a u32 sha256Fold of the inner message followed by the inner message itself. Type
    // 3 marks a ClientMessage.
    static ClientMessage openClientMessage(const Bytes& datagram) {
        ClientMessage message;
        EXPECT_TRUE(kit::P2PPacketHeader::checksumMatches(datagram));
        EXPECT_EQ(kit::P2PPacketHeader::read(datagram).type(), 3);
        kit::MemoryReader reader(std::span<const std::uint8_t>(datagram).subspan(8));
        reader.readU64(message.sessionId);
        message.iv.resize(16);
        reader.readBytes(message.iv.data(), 16);
        const auto rest = reader.readRest();
        message.ciphertext.assign(rest.begin(), rest.end());
        const auto plaintext =
            kit::Aes256Cbc::decrypt(kKeyHash, std::span<const std::uint8_t, 16>(message.iv.data(), 16), rest);
        // At least 5 bytes: the 4-byte check and a one-byte code.
        EXPECT_TRUE(plaintext && plaintext->size() >= 5);
        if (plaintext) {
            kit::MemoryReader check(*plaintext);
            std::uint32_t fold = 0;
            check.readU32(fold);
            const auto inner = check.readRest();
            EXPECT_EQ(fold, kit::sha256Fold(inner));
            message.inner.assign(inner.begin(), inner.end());
        }
        return message;
    }

    // This downcasts to the implementation only to read sessionId().
    kit::_HnsClientUdp_Impl& impl() { return static_cast<kit::_HnsClientUdp_Impl&>(*client.client); }

    kit::Ref<kit::Socket> server;
    kit::SocketAddress serverAddress;
    LoopbackHnsClient client;
};

TEST(HnsClientCreateTest, ServerKeyMustBe1024To4096Bits) {
    const struct {
        std::size_t hexDigits;
        bool accepted;
    } cases[] = {{254, false}, {256, true}, {1024, true}, {1026, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.hexDigits);
        kit::HnsClientParam param;
        param.serverKey.modulus = kit::CBigInt::fromHex("f" + std::string(c.hexDigits - 1, '0'));
        param.serverKey.exponent = kit::CBigInt::fromHex("010001");
        // create returns null for a key it refuses.
        EXPECT_EQ(kit::HnsClient::create(param) != nullptr, c.accepted);
    }
    // The default key: 514 digits with a leading zero byte are 2048 bits.
    EXPECT_EQ(kit::HnsDefaults::kServiceRsaModulusHex.size(), 514u);
    EXPECT_EQ(kit::HnsDefaults::serviceRsaKey().modulus.byteLength(), 256u);
    EXPECT_EQ(kit::HnsDefaults::kServiceKey.size(), 11u);
}

TEST_F(HnsClientWireTest, FirstTickSendsInitializeSessionThenWaitsForTheInterval) {
    EXPECT_TRUE(nothingSent());
    client.client->tick();
    // The init is 8 header bytes plus a 16-byte IV plus 48 bytes of ciphertext, 72 in all. Type 1
    // marks the init.
    const Bytes init = nextDatagram();
    // A 36-character name and empty host data: 38 bytes of plaintext, 48 of ciphertext.
    ASSERT_EQ(init.size(), 72u);
    EXPECT_TRUE(kit::P2PPacketHeader::checksumMatches(init));
    EXPECT_EQ(kit::P2PPacketHeader::read(init).type(), 1);
    const auto plaintext =
        kit::Aes256Cbc::decrypt(kKeyHash, std::span<const std::uint8_t, 16>(init.data() + 8, 16),
                                std::span<const std::uint8_t>(init).subspan(24));
    ASSERT_TRUE(plaintext);
    kit::MemoryReader reader(*plaintext);
    std::string hostName;
    std::string hostData = "not read";
    // hostData starts as "not read", so a failed read cannot pass as the empty string. atEnd
    // proves that nothing follows the two strings.
    EXPECT_TRUE(reader.readString(hostName) && reader.readString(hostData) && reader.atEnd());
    EXPECT_EQ(hostName, client.client->hostName());
    EXPECT_EQ(hostData, "");

    // 5000 ms after the init is not yet time for another one; one more millisecond is.
    client.clock->advanceMillis(5000);
    client.client->tick();
    EXPECT_TRUE(nothingSent());
    client.clock->advanceMillis(1);
    client.client->tick();
    EXPECT_EQ(kit::P2PPacketHeader::read(nextDatagram()).type(), 1) << "still no session: a new init";
}

TEST_F(HnsClientWireTest, KeepAliveIs64BytesAndSessionMessagesChainTheirIvs) {
    connect(0xA1B2C3D4E5F60718);
    EXPECT_EQ(client.client->reflexiveAddress(), kit::SocketAddress::parse("203.0.113.9:40000"));
    EXPECT_EQ(client.listener.connected, 1);

    // 5001 ms after connecting is past the same interval, so this tick sends a keep-alive.
    client.clock->advanceMillis(5001);
    client.client->tick();
    const Bytes keepAlive = nextDatagram();
    // 8 header + 8 session id + 16 IV leave 32 bytes of ciphertext: the check, code, sequence and
    // time pad to two blocks.
    ASSERT_EQ(keepAlive.size(), 64u);
    const ClientMessage first = openClientMessage(keepAlive);
    EXPECT_EQ(first.sessionId, 0xA1B2C3D4E5F60718u);
    kit::MemoryReader reader(first.inner);
    std::uint8_t code = 0;
    std::uint32_t sequence = 0;
    kit::Time sentTime = 0;
    EXPECT_TRUE(reader.readU8(code) && reader.readU32(sequence) && reader.readTime(sentTime) &&
                reader.atEnd());
    EXPECT_EQ(code, 1);
    EXPECT_EQ(sequence, 1u);
    EXPECT_EQ(sentTime, client.clock->now()) << "wire times are kit time";

    client.client->findHost("someone");
    const ClientMessage second = openClientMessage(nextDatagram());
    // Each message's IV is the first 16 bytes of the previous message's ciphertext.
    EXPECT_EQ(second.iv, Bytes(first.ciphertext.begin(), first.ciphertext.begin() + 16));
    // A find is code 3, a one-byte length of 7, then the name.
    EXPECT_EQ(second.inner, (Bytes{3, 7, 's', 'o', 'm', 'e', 'o', 'n', 'e'}));
}

TEST_F(HnsClientWireTest, ReplyWithAn65ByteAddressIsDroppedButItsSessionIdStays) {
    client.client->tick();
    nextDatagram();
    // A 65-byte address is too long. The reply is still claimed and its session id kept, but the
    // client does not count as connected.
    EXPECT_TRUE(deliver(kit::HnsPacketType::InitializeSessionReply, initReply(0x1234, std::string(65, '1'))));
    EXPECT_EQ(impl().sessionId(), 0x1234u);
    EXPECT_EQ(client.listener.connected, 0);
    EXPECT_FALSE(client.client->isConnected());
    EXPECT_FALSE(client.client->reflexiveAddress().isValid());

    // A second reply with an empty address connects the client but does not set the reflexive
    // address.
    EXPECT_TRUE(deliver(kit::HnsPacketType::InitializeSessionReply, initReply(0x5678, "")));
    EXPECT_EQ(client.listener.connected, 1);
    EXPECT_TRUE(client.client->isConnected());
    EXPECT_FALSE(client.client->reflexiveAddress().isValid()) << "an empty address leaves it as it was";
}

TEST_F(HnsClientWireTest, ServerMessagesThatFailAnyCheckAreDroppedSilently) {
    connect();
    // A well-formed message from a peer: code 12, the sender "X" with a one-byte length, then the
    // u64 message id 5, and no data after it.
    const Bytes goodInner{12, 1, 'X', 5, 0, 0, 0, 0, 0, 0, 0};
    Bytes wrongCheck = kit::HnsWire::withCheck(goodInner);
    // Flipping one bit of the check leaves everything else well formed.
    wrongCheck[0] ^= 1;
    Bytes badPadding = serverMessage(goodInner);
    // Changing the last ciphertext byte garbles the final block, so its padding no longer checks.
    badPadding.back() ^= 0x55;
    const struct {
        const char* what;
        Bytes body;
    } cases[] = {
        {"shorter than an IV", Bytes(15, 0)},
        {"IV only", Bytes(16, 0)},
        {"ciphertext not whole blocks", Bytes(16 + 17, 0)},
        {"bad padding", badPadding},
        {"wrong check", encrypted(wrongCheck)},
        {"check only", encrypted(kit::HnsWire::withCheck(Bytes{}))},
        {"code without fields", serverMessage({12})},
        {"client's own code", serverMessage({1, 0, 0, 0, 0})},
        {"unknown code", serverMessage({99, 0, 0})},
        {"keep-alive reply cut short", serverMessage({2, 1, 0, 0, 0, 1, 2})},
        {"found host without its age",
         serverMessage({4, 1, 'B', 9, '1', '.', '2', '.', '3', '.', '4', ':', '5'})},
        {"sender name of 65 bytes",
         [] {
             kit::MemoryWriter writer;
             writer.writeU8(12);
             writer.writeString(std::string(65, 's'));
             writer.writeU64(1);
             return serverMessage({writer.bytes().begin(), writer.bytes().end()});
         }()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_TRUE(deliver(kit::HnsPacketType::ServerMessage, c.body)) << "claimed even when ignored";
    }
    EXPECT_TRUE(client.listener.messages.empty());
    EXPECT_TRUE(client.listener.found.empty());
    EXPECT_TRUE(client.listener.serverTimes.empty());
    EXPECT_TRUE(nothingSent()) << "nothing is answered";

    EXPECT_TRUE(deliver(kit::HnsPacketType::ServerMessage, serverMessage(goodInner)));
    ASSERT_EQ(client.listener.messages.size(), 1u);
    EXPECT_EQ(client.listener.messages[0].sender, "X");
    EXPECT_EQ(client.listener.messages[0].messageId, 5u);
    EXPECT_TRUE(client.listener.messages[0].data.empty()) << "nothing after the id: size 0";
}

TEST_F(HnsClientWireTest, FoundHostWithAndWithoutAnAddressAnswersAFindOnce) {
    connect();
    kit::MemoryWriter known;
    known.writeU8(4);
    known.writeString("peer");
    known.writeString("[2001:db8::7]:15000");
    known.writeU64(2500);
    const Bytes peerReport = serverMessage({known.bytes().begin(), known.bytes().end()});
    // With an empty address the report ends after it, with no age. The listener then gets an
    // invalid address and an age of -1.
    const Bytes unknownReport = serverMessage({4, 7, 'u', 'n', 'k', 'n', 'o', 'w', 'n', 0});
    deliver(kit::HnsPacketType::ServerMessage, peerReport);
    EXPECT_TRUE(client.listener.found.empty()) << "nobody asked";

    client.client->findHost("peer");
    client.client->findHost("unknown");
    deliver(kit::HnsPacketType::ServerMessage, peerReport);
    deliver(kit::HnsPacketType::ServerMessage, unknownReport);
    // A second report for "peer" after its find was answered is not passed on again.
    deliver(kit::HnsPacketType::ServerMessage, peerReport);
    ASSERT_EQ(client.listener.found.size(), 2u) << "each find is answered once";
    EXPECT_EQ(client.listener.found[0].hostName, "peer");
    EXPECT_EQ(client.listener.found[0].address, kit::SocketAddress::parse("[2001:db8::7]:15000"));
    EXPECT_EQ(client.listener.found[0].age, 2500);
    EXPECT_EQ(client.listener.found[1].hostName, "unknown");
    EXPECT_FALSE(client.listener.found[1].address.isValid());
    EXPECT_EQ(client.listener.found[1].age, -1);
}

TEST_F(HnsClientWireTest, KeepAliveReplySetsServerTimeAndRoundTrip) {
    connect();
    EXPECT_EQ(client.client->getServerTime(), 0);
    kit::MemoryWriter reply;
    reply.writeU8(2);
    reply.writeU32(77);
    // The echoed send time is 42 999 µs ago and is reported as 42, so the round trip is rounded
    // down to whole milliseconds.
    reply.writeTime(client.clock->now() - 42'999);
    reply.writeTime(1'800'000'000'000'000);
    // The address in a keep-alive reply replaces the reflexive address.
    reply.writeString("198.51.100.4:5000");
    deliver(kit::HnsPacketType::ServerMessage, serverMessage({reply.bytes().begin(), reply.bytes().end()}));

    ASSERT_EQ(client.listener.serverTimes.size(), 1u);
    EXPECT_EQ(client.listener.serverTimes[0],
              (std::pair<kit::Time, std::int64_t>{1'800'000'000'000'000, 42}));
    EXPECT_EQ(client.client->reflexiveAddress(), kit::SocketAddress::parse("198.51.100.4:5000"));
    client.clock->advanceMillis(1500);
    client.clock->stepWallMicros(-3'600'000'000);
    EXPECT_EQ(client.client->getServerTime(), 1'800'000'001'500'000) << "a wall-clock step does not count";
}

TEST_F(HnsClientWireTest, SilencePastHostTimeoutDropsServerMessagesAndReinitialises) {
    connect();
    // The session survives 19 999 ms of silence, and at 20 000 ms it is treated as timed out.
    client.clock->advanceMillis(19999);
    EXPECT_TRUE(client.client->isConnected());
    client.clock->advanceMillis(1);
    client.clock->stepWallMicros(-7'200'000'000); // a wall-clock step back must not revive the session
    EXPECT_FALSE(client.client->isConnected());

    EXPECT_TRUE(
        deliver(kit::HnsPacketType::ServerMessage, serverMessage({12, 1, 'X', 5, 0, 0, 0, 0, 0, 0, 0})));
    EXPECT_TRUE(client.listener.messages.empty()) << "decrypts, but the session is dead";
    const std::uint8_t data[] = {1, 2, 3};
    // While the session is dead, sends and finds put nothing on the wire.
    client.client->sendMessage("X", 1, data, 3);
    client.client->findHost("X");
    EXPECT_TRUE(nothingSent());

    // The next tick starts over with an init.
    client.client->tick();
    EXPECT_EQ(kit::P2PPacketHeader::read(nextDatagram()).type(), 1);
}

TEST_F(HnsClientWireTest, UnknownSessionStartsANewSessionAtOnce) {
    connect();
    // UnknownSession sends a new init straight away, without waiting for a tick.
    EXPECT_TRUE(deliver(kit::HnsPacketType::UnknownSession, {}));
    EXPECT_EQ(kit::P2PPacketHeader::read(nextDatagram()).type(), 1);
}

TEST_F(HnsClientWireTest, ClaimsEveryPacketFromItsServerAndNoOther) {
    // Same IP on the next port is not the server: the packet is not claimed and the session id
    // stays 0.
    const kit::SocketAddress elsewhere(serverAddress.ip(), serverAddress.port() + 1);
    EXPECT_FALSE(deliver(2, initReply(9, ""), elsewhere));
    EXPECT_EQ(impl().sessionId(), 0u);
    // Type 5 is left out only because it would send a new init.
    for (const std::uint8_t type : {0, 1, 2, 3, 4, 6, 7}) {
        EXPECT_TRUE(deliver(type, {}, serverAddress)) << int(type);
    }
    // Once the client is closed, even the server's packets go unclaimed, and neither tick nor
    // initializeSession sends anything.
    client.client->close();
    EXPECT_FALSE(client.client->isOpened());
    EXPECT_FALSE(deliver(2, initReply(9, ""), serverAddress));
    client.client->tick();
    client.client->initializeSession();
    EXPECT_TRUE(nothingSent());
}

TEST_F(HnsClientWireTest, DataAbove5000BytesIsRefused) {
    connect();
    const Bytes data(5001, 0xAB);
    // 5001 bytes are refused for both direct and broadcast sends, while exactly 5000 goes out.
    client.client->sendMessage("peer", 1, data.data(), 5001);
    client.client->sendBroadcast(1, data.data(), 5001);
    EXPECT_TRUE(nothingSent());
    client.client->sendBroadcast(1, data.data(), 5000);
    const ClientMessage broadcast = openClientMessage(nextDatagram());
    // Broadcast inner: code 13, the u64 message id, then the data.
    EXPECT_EQ(broadcast.inner.size(), 1u + 8u + 5000u);
    EXPECT_EQ(broadcast.inner[0], 13);
}

TEST(HnsClientListenerTest, CallsAreSkippedOnceAWeakOwnerIsGone) {
    auto owner = std::make_shared<kit::Referable>();
    RecordingListener listener;
    kit::HnsClientParam param;
    param.listener = &listener;
    // The listener is called only while owner, held through this weak reference, still exists.
    param.listenerRef = kit::WeakRef<kit::Referable>(owner);
    param.serverAddress = kit::SocketAddress::parse("127.0.0.1:9");
    param.serverKey = kit::HnsDefaults::serviceRsaKey();
    param.sessionKey = kKey;
    const auto client = kit::HnsClient::create(param);
    kit::MemoryWriter reply;
    reply.writeU64(1);
    reply.writeString("");
    Bytes body;
    // The reply carries session id 1 and an empty address.
    kit::HnsWire::appendEncrypted(body, kKeyHash, kit::HnsWire::randomIv(), reply.bytes());

    client->processReceivedPacket(param.serverAddress, 2, body.data(),
                                  static_cast<std::uint32_t>(body.size()));
    EXPECT_EQ(listener.connected, 1);
    owner.reset();
    // After the owner is gone the packet is still claimed, but the listener hears nothing.
    EXPECT_TRUE(client->processReceivedPacket(param.serverAddress, 2, body.data(),
                                              static_cast<std::uint32_t>(body.size())));
    EXPECT_EQ(listener.connected, 1);
}

} // namespace
} // namespace hnstest
