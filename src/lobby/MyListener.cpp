/*
 * Routes switch callbacks to the ChatController. A service connection marks the controller as
 * connected, and voice datagrams go straight to the live voice streamer when one exists. Every
 * other message goes to onReceivedMessage with the sender's host name and whether the session's
 * type is TurningUdp.
 */
#include "lobby/MyListener.h"

#include "kit/Logger.h"
#include "lobby/ChatController.h"
#include "voice/LiveVoiceStreamer.h"

namespace {
constexpr const char* kTag = "P2P";
}

void MyListener::onConnectedService(kit::P2PSwitch*, kit::HnsClient* client) {
    controller->setIsConnected(true);
    kit::log(kTag, "Connected to Service: " + client->name());
}

void MyListener::onReceiveBroadcast(kit::P2PSwitch*, kit::HnsClient*, const std::string&, std::uint64_t,
                                    const std::uint8_t*, std::uint32_t) {}

void MyListener::onReceiveMessage(kit::P2PSwitch*, const kit::Ref<kit::P2PSwitchSession>& session,
                                  std::uint64_t messageId, const std::uint8_t* data, std::uint32_t size) {
    // The host name is held in a local string so the c_str pointer passed on below stays valid for
    // the whole call.
    const std::string hostName = session->getHostName();
    if (messageId == ChatController::kVoiceMessageId) {
        if (const kit::Ref<LiveVoiceStreamer> voice = controller->liveVoice())
            voice->receiveDatagram(hostName, data, size);
        return;
    }
    // The controller logs what it takes of it; the text itself is the peers' and never logged.
    controller->onReceivedMessage(data, size, hostName.c_str(),
                                  session->type == kit::P2PSwitchSessionType::TurningUdp);
}
