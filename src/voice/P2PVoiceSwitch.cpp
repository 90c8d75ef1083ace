/*
 * Passes each voice message to the wrapped peer-to-peer switch unchanged and returns that switch's
 * result.
 */
#include "voice/P2PVoiceSwitch.h"

bool P2PVoiceSwitch::sendMessage(const std::string& hostName, std::uint64_t messageId,
                                 const std::uint8_t* data, std::uint32_t size,
                                 kit::P2PSwitchSendMode sendMode) {
    return switch_->sendMessage(hostName, messageId, data, size, sendMode);
}
