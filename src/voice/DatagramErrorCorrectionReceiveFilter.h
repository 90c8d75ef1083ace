#pragma once

#include "voice/Filter.h"

#include <cstdint>
#include <string>
#include <unordered_map>

namespace kit::streamer {

// Unpacks the numbered frames of a datagram body and delivers each frame of a sender once, in order,
// whichever of the datagrams that carry it arrives first. Each sender (the packet's sender) has its own
// numbering.
class DatagramErrorCorrectionReceiveFilter : public Filter {
public:
    // How far back a sender's numbering may jump and still count as old frames arriving late rather than a
    // restart of the sender: beyond it a frame restarts the numbering.
    static constexpr std::uint64_t kRestartDistance = 100;
    // A datagram that starts at frame 0 this far behind the last delivered frame is a sender that began again
    // (a late copy of one of its first datagrams would not be so far behind).
    static constexpr std::uint64_t kLateStartDistance = 16;

    explicit DatagramErrorCorrectionReceiveFilter(std::uint32_t maxPacketSize)
        : maxPacketSize_(maxPacketSize) {}

    PacketList filter(const Packet& packet) override;

private:
    std::uint32_t maxPacketSize_;
    std::unordered_map<std::string, std::uint64_t>
        lastSequence_; // by sender; no entry: nothing delivered yet
};

} // namespace kit::streamer
