#pragma once

#include <cstdint>
#include <string>

// What the voice streamer needs of the peer-to-peer switch: its send call, with the switch's own names and
// send modes. The application hands the streamer its switch through this; tests carry datagrams between
// streamers.
class IVoiceSwitch {
public:
    // The switch's send modes; voice always goes DirectOrRelay.
    static constexpr std::uint32_t DirectOrRelay = 3;

    virtual ~IVoiceSwitch() = default;
    // False when the switch refuses (unknown host, payload over 5000 bytes, switch closed).
    virtual bool sendMessage(const std::string& hostName, std::uint64_t messageId, const std::uint8_t* data,
                             std::uint32_t size, std::uint32_t sendMode) = 0;
};
