#pragma once

#include "kit/SocketAddress.h"

#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

namespace kit {

// The NAT port scan around a peer's public address. Each round knocks at a window of 512 ports above the
// ports already tried and 512 below them, moving outwards from the address's own port and wrapping around the
// port range; after 128 rounds (the range covered twice) the address is not scanned again. Addresses that
// share a text share their progress, so a host that returns resumes where the scan stopped.
class P2PPortScan {
public:
    static constexpr std::uint32_t kWindow = 512;
    static constexpr std::uint32_t kPortCount = 65536;

    // The 1024 ports of the address's next round, in knocking order, and the progress stored; empty once the
    // address's scan is complete.
    std::vector<std::uint16_t> nextRound(const SocketAddress& address);
    // Ports already scanned on each side of the address's own port (0 when it was never scanned).
    std::uint32_t offset(const SocketAddress& address) const;

private:
    std::unordered_map<std::string, std::uint32_t> offsets_;
};

} // namespace kit
