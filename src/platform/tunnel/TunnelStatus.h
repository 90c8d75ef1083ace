#pragma once

namespace platform::tunnel {

// The state of a tunnel, numbered as the phone platform numbers it (the numbers reach logs).
enum class TunnelStatus {
    Invalid = 0,
    Disconnected = 1,
    Connecting = 2,
    Connected = 3,
    Reasserting = 4,
    Disconnecting = 5,
};

} // namespace platform::tunnel
