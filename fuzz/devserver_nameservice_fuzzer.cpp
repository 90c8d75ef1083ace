// Feeds the development name service datagrams from a client on loopback: raw ones, registrations under a
// name, and inner messages under the session of the last registration, encrypted as a real client does, so
// the fuzzer reaches the handlers behind the AES framing. The service keeps its sessions from input to input.
// Each record: an operation byte (low two bits), a length byte, and that many bytes.
#include "kit/Logger.h"
#include "kit/MemoryReader.h"
#include "kit/MemoryWriter.h"
#include "kit/Sha256.h"
#include "kit/Socket.h"
#include "nameservice/NameServiceServer.h"
#include "p2p/HnsWire.h"
#include "p2p/P2PDatagram.h"
#include "p2p/P2PPacketHeader.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>

namespace {

enum Operation { Raw, Register, InnerMessage, RawClientMessage };

struct Harness {
    Harness() {
        kit::setLogSink([](std::string_view, std::string_view) {});
        devserver::NameServiceConfig config;
        config.listen = {kit::SocketAddress(kit::IPAddress::loopbackIPv4(), 0)};
        config.maxSessions = 32; // small, so that full tables are reached
        std::string error;
        server = devserver::NameServiceServer::start(config, error);
        client = kit::Socket::create(kit::IPAddress::Family::IPv4);
        client->bind(kit::SocketAddress(kit::IPAddress::loopbackIPv4(), 0));
        address = client->localAddress();
    }

    void deliver(kit::HnsPacketType type, std::span<const std::uint8_t> body) {
        std::vector<std::uint8_t> datagram(kit::P2PPacketHeader::kSize + body.size());
        std::copy(body.begin(), body.end(), datagram.begin() + kit::P2PPacketHeader::kSize);
        kit::P2PPacketHeader::seal(datagram, static_cast<std::uint8_t>(type));
        server->handleDatagram(0, address, datagram);
    }
    std::vector<std::uint8_t> encrypted(std::span<const std::uint8_t> plaintext) const {
        std::vector<std::uint8_t> body;
        kit::HnsWire::appendEncrypted(body, key, kit::HnsWire::Iv{}, plaintext);
        return body;
    }
    // Takes the session id from the reply to a registration, which the service has sent by now.
    void readReplies() {
        std::array<std::uint8_t, 6000> buffer;
        kit::SocketAddress from;
        for (ssize_t n; (n = client->receiveFrom(buffer.data(), buffer.size(), from)) > 0;) {
            const kit::P2PDatagram packet =
                kit::P2PDatagram::classify({buffer.data(), static_cast<std::size_t>(n)});
            if (packet.type != static_cast<std::uint8_t>(kit::HnsPacketType::InitializeSessionReply))
                continue;
            if (packet.body.size() < kit::HnsWire::kIvSize)
                continue;
            if (const auto plaintext = kit::Aes256Cbc::decrypt(key, packet.body.first<kit::HnsWire::kIvSize>(),
                                                               packet.body.subspan(kit::HnsWire::kIvSize))) {
                kit::MemoryReader reader(*plaintext);
                reader.readU64(sessionId);
            }
        }
    }

    const kit::HnsWire::Key key = kit::sha256(kit::HnsDefaults::kServiceKey);
    std::unique_ptr<devserver::NameServiceServer> server;
    kit::Ref<kit::Socket> client;
    kit::SocketAddress address;
    std::uint64_t sessionId = 0;
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static Harness harness;
    if (!harness.server)
        std::abort();
    std::size_t at = 0;
    while (at + 2 <= size) {
        const std::uint8_t operation = data[at] & 3;
        const std::size_t length = std::min<std::size_t>(data[at + 1], size - at - 2);
        const std::span<const std::uint8_t> bytes(data + at + 2, length);
        at += 2 + length;
        switch (operation) {
        case Raw: {
            std::vector<std::uint8_t> datagram(bytes.begin(), bytes.end());
            harness.server->handleDatagram(0, harness.address, datagram);
            break;
        }
        case Register: {
            kit::MemoryWriter names;
            names.writeString(std::string(bytes.begin(), bytes.end()));
            names.writeString("data");
            harness.deliver(kit::HnsPacketType::InitializeSession, harness.encrypted(names.bytes()));
            harness.readReplies();
            break;
        }
        case InnerMessage:
        case RawClientMessage: {
            kit::MemoryWriter body;
            body.writeU64(harness.sessionId);
            body.writeBytes(operation == InnerMessage
                                ? harness.encrypted(kit::HnsWire::withCheck(bytes))
                                : std::vector<std::uint8_t>(bytes.begin(), bytes.end()));
            harness.deliver(kit::HnsPacketType::ClientMessage, body.bytes());
            break;
        }
        }
    }
    return 0;
}
