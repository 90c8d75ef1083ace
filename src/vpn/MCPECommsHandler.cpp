/*
 * Keeps one process-wide handler. Building it sets the audio session up to play and record, mixed
 * with other sound. After that, activate and deactivate only turn that session on and off.
 */
#include "vpn/MCPECommsHandler.h"

MCPECommsHandler& MCPECommsHandler::sharedInstance() {
    // A function-local static, built with the default audio session on the first call.
    static MCPECommsHandler handler;
    return handler;
}

MCPECommsHandler::MCPECommsHandler(platform::AudioSession& audioSession) : audioSession_(audioSession) {
    audioSession_.setCategory(platform::AudioSession::Category::PlayAndRecord,
                              platform::AudioSession::Option::MixWithOthers);
}

void MCPECommsHandler::activate() {
    audioSession_.setActive(true);
}

void MCPECommsHandler::deactivate() {
    audioSession_.setActive(false);
}
