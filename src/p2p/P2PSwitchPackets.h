#pragma once

// The bodies of the three switch packets (PingRequest, PingResponse, DataMessage): how they are written after
// the header and read back, and the rules a receiver applies before it lets one change any state.

#include "kit/Clock.h"
#include "kit/MemoryReader.h"
#include "kit/MemoryWriter.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace kit {

// Host names longer than this make the packet that carries them unreadable.
constexpr std::size_t kP2PMaxHostNameLength = 64;
// The largest payload of a data message, direct or relayed.
constexpr std::size_t kP2PMaxPayloadSize = 5000;
// The largest datagram the switch receives; anything longer arrives cut and fails its checksum.
constexpr std::size_t kP2PMaxDatagramSize = 6000;

// Type 8: asks whoever is at an address to answer with a PingResponse.
struct PingRequest {
    std::string senderName;
    // The host the sender expects at the address; empty when it does not know who answers there.
    std::string targetName;
    Time sentTime = 0;

    bool write(MemoryWriter& writer) const;
    // Nothing when a field is missing or a name is longer than kP2PMaxHostNameLength.
    static std::optional<PingRequest> read(std::span<const std::uint8_t> body);

    // A receiver drops its own broadcast coming back and requests meant for another host.
    bool isAcceptedBy(std::string_view ownName) const;
};

// Type 9: the answer to a PingRequest, naming the responder's session for the requester.
struct PingResponse {
    std::string targetName;
    std::string responderName;
    Time echoedTime = 0;
    Time responseTime = 0;
    std::uint64_t responderSessionId = 0;

    bool write(MemoryWriter& writer) const;
    static std::optional<PingResponse> read(std::span<const std::uint8_t> body);

    bool isAcceptedBy(std::string_view ownName) const { return targetName == ownName; }
};

// Type 10: a message to the receiver's direct session. The payload is a view into the datagram it was read
// from (or the caller's bytes when writing).
struct DataMessage {
    std::uint64_t receiverSessionId = 0;
    std::string senderName;
    std::string receiverName;
    // 0 marks a control message (see P2PSwitchControl.h).
    std::uint64_t messageId = 0;
    std::span<const std::uint8_t> payload;

    bool write(MemoryWriter& writer) const;
    static std::optional<DataMessage> read(std::span<const std::uint8_t> body);

    // sessionHostName is the host name of the receiver's direct session whose id is receiverSessionId; a
    // message naming no such session is dropped before this is asked. The datagram's source address is not
    // compared with the session's.
    bool isAcceptedBy(std::string_view ownName, std::string_view sessionHostName) const {
        return receiverName == ownName && senderName == sessionHostName;
    }
};

} // namespace kit
