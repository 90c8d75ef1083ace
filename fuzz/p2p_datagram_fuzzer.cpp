// Classifies arbitrary bytes as a received switch datagram and reads every body kind from the result: nothing
// may read past the datagram, and a name over 64 bytes must never be taken.
#include "p2p/P2PDatagram.h"
#include "p2p/P2PSwitchControl.h"
#include "p2p/P2PSwitchPackets.h"

#include <cstdint>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::uint8_t> datagram(data, data + size);
    const kit::P2PDatagram classified = kit::P2PDatagram::classify(datagram);
    // The checksum rarely matches fuzzed bytes, so the bodies are also read straight from the input.
    const std::span<const std::uint8_t> body = classified.kind == kit::P2PDatagram::Kind::Switch
                                                   ? classified.body
                                                   : std::span<const std::uint8_t>(data, size);
    if (const auto request = kit::PingRequest::read(body)) {
        if (request->senderName.size() > kit::kP2PMaxHostNameLength)
            std::abort();
        request->isAcceptedBy("me");
    }
    if (const auto response = kit::PingResponse::read(body))
        response->isAcceptedBy("me");
    if (const auto message = kit::DataMessage::read(body)) {
        if (message->payload.data() + message->payload.size() > body.data() + body.size())
            std::abort();
        if (!message->payload.empty() && message->payload[0] == 2)
            kit::P2PSwitchControl::readAddresses(message->payload.subspan(1));
    }
    kit::P2PSwitchControl::readAddresses(body);
    return 0;
}
