#include "p2p/P2PPortScan.h"

namespace kit {

std::vector<std::uint16_t> P2PPortScan::nextRound(const SocketAddress& address) {
    std::uint32_t& offset = offsets_[address.toString()];
    if (offset >= kPortCount)
        return {};
    const std::uint32_t base = address.port();
    std::vector<std::uint16_t> ports;
    ports.reserve(2 * kWindow);
    for (std::uint32_t i = 0; i < kWindow; ++i)
        ports.push_back(static_cast<std::uint16_t>(base + offset + i));
    // Unsigned arithmetic wraps modulo 2^32, a multiple of the port count, so the low 16 bits are the port.
    for (std::uint32_t i = 0; i < kWindow; ++i)
        ports.push_back(static_cast<std::uint16_t>(base - offset - kWindow + i));
    offset += kWindow;
    return ports;
}

std::uint32_t P2PPortScan::offset(const SocketAddress& address) const {
    auto found = offsets_.find(address.toString());
    return found == offsets_.end() ? 0 : found->second;
}

} // namespace kit
