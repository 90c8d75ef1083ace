/*
 * Adapts the voice streamer's send interface to a kit::P2PSwitch. Each sendMessage call goes to
 * the switch unchanged, except that the integer send mode is cast to the switch's mode type.
 */
#pragma once

#include "p2p/P2PSwitch.h"
#include "voice/IVoiceSwitch.h"

// Lets the voice streamer send its datagrams through the lobby's switch.
class VoiceSwitchAdapter : public IVoiceSwitch {
public:
    explicit VoiceSwitchAdapter(kit::Ref<kit::P2PSwitch> p2p) : p2p_(std::move(p2p)) {}

    bool sendMessage(const std::string& hostName, std::uint64_t messageId, const std::uint8_t* data,
                     std::uint32_t size, std::uint32_t sendMode) override {
        // The static_cast does no checking, so sendMode must already hold a value of
        // kit::P2PSwitchSendMode.
        return p2p_->sendMessage(hostName, messageId, data, size,
                                 static_cast<kit::P2PSwitchSendMode>(sendMode));
    }

private:
    // Declared const, so the adapter keeps the same switch for its whole life.
    const kit::Ref<kit::P2PSwitch> p2p_;
};
