#pragma once

#include "voice/Filter.h"

#include <cstdint>
#include <deque>

namespace kit::streamer {

// Numbers each frame and sends it together with the frames before it, so that a lost datagram's frame still
// arrives with one of the next ones. Each output is a datagram body: entries (sequence, length, bytes),
// oldest first.
class DatagramErrorCorrectionSendFilter : public Filter {
public:
    struct SendPacket {
        std::uint64_t sequence;
        PacketData data;
    };

    // redundantCount: how many earlier frames ride along; frames over maxPacketSize bytes are not sent.
    DatagramErrorCorrectionSendFilter(std::uint32_t redundantCount, std::uint32_t maxPacketSize)
        : redundantCount_(redundantCount), maxPacketSize_(maxPacketSize) {}

    PacketList filter(const Packet& packet) override;

private:
    std::uint32_t redundantCount_;
    std::uint32_t maxPacketSize_;
    std::uint64_t nextSequence_ = 0;
    std::deque<SendPacket> history_; // oldest first, at most redundantCount + 1
};

} // namespace kit::streamer
