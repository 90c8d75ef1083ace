// Feeds a connected name-service client arbitrary server packets. The first byte picks the packet type; with
// its top bit set the rest is first encrypted and checked as a genuine server would, so the fuzzer reaches
// the inner messages behind the AES framing.
#include "kit/Logger.h"
#include "kit/MemoryWriter.h"
#include "p2p/HnsClient.h"
#include "p2p/HnsDefaults.h"
#include "p2p/HnsWire.h"
#include "p2p/IHnsClientListener.h"

#include <cstdint>
#include <vector>

namespace {

struct DiscardingListener : kit::IHnsClientListener {
    void onConnected(kit::HnsClient*) override {}
    void onFoundHost(kit::HnsClient*, const kit::HnsHostInfo&) override {}
    void onReceiveMessage(kit::HnsClient*, const std::string&, std::uint64_t, const std::uint8_t* data,
                          std::uint32_t size) override {
        touch(data, size);
    }
    void onReceiveBroadcast(kit::HnsClient*, const std::string&, std::uint64_t, const std::uint8_t* data,
                            std::uint32_t size) override {
        touch(data, size);
    }
    void onUpdateServerTime(kit::HnsClient*, kit::Time, std::int64_t) override {}

    // Reads every byte handed over, so the sanitizer sees an overrun.
    static void touch(const std::uint8_t* data, std::uint32_t size) {
        volatile std::uint8_t sum = 0;
        for (std::uint32_t i = 0; i < size; ++i)
            sum = sum + data[i];
    }
};

const kit::HnsWire::Key kKey = kit::sha256(kit::HnsDefaults::kServiceKey);
const kit::SocketAddress kServer = kit::SocketAddress::parse("127.0.0.1:12000");

std::vector<std::uint8_t> encrypted(std::span<const std::uint8_t> plaintext) {
    std::vector<std::uint8_t> body;
    kit::HnsWire::appendEncrypted(body, kKey, kit::HnsWire::Iv{}, plaintext);
    return body;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0)
        return 0;
    static DiscardingListener listener;
    kit::setLogSink([](std::string_view, std::string_view) {});
    kit::HnsClientParam param;
    param.listener = &listener;
    param.serverAddress = kServer;
    param.serverKey = kit::HnsDefaults::serviceRsaKey();
    param.sessionKey = std::string(kit::HnsDefaults::kServiceKey);
    const auto client = kit::HnsClient::create(param);

    kit::MemoryWriter reply;
    reply.writeU64(1);
    reply.writeString("");
    const auto connect = encrypted(reply.bytes());
    client->processReceivedPacket(kServer, 2, connect.data(), static_cast<std::uint32_t>(connect.size()));

    const std::uint8_t type = data[0] & 0x07;
    const std::span<const std::uint8_t> rest(data + 1, size - 1);
    const std::vector<std::uint8_t> body = (data[0] & 0x80)
                                               ? encrypted(kit::HnsWire::withCheck(rest))
                                               : std::vector<std::uint8_t>(rest.begin(), rest.end());
    client->processReceivedPacket(kServer, type, body.data(), static_cast<std::uint32_t>(body.size()));
    return 0;
}
