#pragma once

#include "p2p/P2PSwitch.h"

#include <cstdint>
#include <string>

// What the voice streamer needs of the peer-to-peer switch: its send call. The lobby hands the streamer its
// switch as a P2PVoiceSwitch; tests put a loopback in its place that can lose datagrams at will.
class IVoiceSwitch {
public:
    virtual ~IVoiceSwitch() = default;
    // False when the switch refuses (unknown host, payload over 5000 bytes, switch closed, no way to the
    // host).
    virtual bool sendMessage(const std::string& hostName, std::uint64_t messageId, const std::uint8_t* data,
                             std::uint32_t size, kit::P2PSwitchSendMode sendMode) = 0;
};
