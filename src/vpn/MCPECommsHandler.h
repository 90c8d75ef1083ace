#pragma once

#include "platform/AudioSession.h"

#include <QtGlobal>
#include <atomic>

// The process-wide holder of the game-traffic mode, which goes into the tunnel's start options, and of the
// audio session used by voice.
class MCPECommsHandler {
public:
    // Values of mode.
    static constexpr qint64 idle = 0;
    // Set after the user created a hub.
    static constexpr qint64 hosting = 1;
    // Set after the user joined one.
    static constexpr qint64 joining = 2;

    // Made on first use and never released.
    static MCPECommsHandler& sharedInstance();

    // Starts idle and sets the session up to play and record, mixed with other sound.
    explicit MCPECommsHandler(
        platform::AudioSession& audioSession = platform::AudioSession::sharedInstance());

    qint64 mode() const { return mode_; }
    void setMode(qint64 mode) { mode_ = mode; }

    // Make the audio session active or inactive.
    void activate();
    void deactivate();

private:
    platform::AudioSession& audioSession_;
    std::atomic<qint64> mode_ = idle;
};
