/*
 * Adapts a lobby peer-to-peer switch to the voice-switch interface by holding a reference to it
 * for as long as the adapter lives.
 */
#pragma once

#include "kit/Ref.h"
#include "p2p/P2PSwitch.h"
#include "voice/IVoiceSwitch.h"

// The streamer's voice datagrams sent through the lobby's peer-to-peer switch.
class P2PVoiceSwitch : public IVoiceSwitch {
public:
    explicit P2PVoiceSwitch(kit::Ref<kit::P2PSwitch> p2pSwitch) : switch_(std::move(p2pSwitch)) {}

    bool sendMessage(const std::string& hostName, std::uint64_t messageId, const std::uint8_t* data,
                     std::uint32_t size, kit::P2PSwitchSendMode sendMode) override;

private:
    // Const, so an adapter keeps the switch it was made with.
    const kit::Ref<kit::P2PSwitch> switch_;
};
