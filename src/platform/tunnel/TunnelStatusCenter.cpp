/*
 * One center for the whole process, made on first use.
 */
#include "platform/tunnel/TunnelStatusCenter.h"

namespace platform::tunnel {

TunnelStatusCenter& TunnelStatusCenter::shared() {
    static TunnelStatusCenter center;
    return center;
}

} // namespace platform::tunnel
