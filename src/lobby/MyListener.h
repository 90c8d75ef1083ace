#pragma once

#include "kit/Ref.h"
#include "p2p/P2PSwitch.h"

class ChatController;

// The lobby's switch listener. It tells the controller when a name-service client has connected, hands voice
// datagrams to the voice streamer on the switch's receive thread, and every other message to the controller.
// The controller closes its switch before it goes, so the controller outlives every call.
class MyListener : public kit::Referable, public kit::IP2PSwitchListener {
public:
    explicit MyListener(ChatController* controller) : controller(controller) {}

    void onConnectedService(kit::P2PSwitch* sw, kit::HnsClient* client) override;
    // Relayed broadcasts carry nothing for the lobby.
    void onReceiveBroadcast(kit::P2PSwitch* sw, kit::HnsClient* client, const std::string& senderName,
                            std::uint64_t messageId, const std::uint8_t* data, std::uint32_t size) override;
    void onReceiveMessage(kit::P2PSwitch* sw, const kit::Ref<kit::P2PSwitchSession>& session,
                          std::uint64_t messageId, const std::uint8_t* data, std::uint32_t size) override;

    ChatController* const controller;
};
