#pragma once

#include <QByteArray>
#include <optional>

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

// The state a line of a provider's output reports: "connecting", "connected", "reasserting" or
// "disconnecting", with any white space around it; nothing for any other line.
std::optional<TunnelStatus> statusOfProviderLine(const QByteArray& line);

} // namespace platform::tunnel
