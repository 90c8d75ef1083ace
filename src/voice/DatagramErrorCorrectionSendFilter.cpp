/*
 * Numbers each incoming frame and sends it with up to redundantCount earlier frames in one
 * datagram body. Each entry is a varint sequence, a varint length and the bytes, oldest first.
 * With redundantCount 3, the fourth frame's body holds frames 0..3 and the fifth holds 1..4.
 */
#include "voice/DatagramErrorCorrectionSendFilter.h"

#include "kit/MemoryWriter.h"

namespace kit::streamer {

PacketList DatagramErrorCorrectionSendFilter::filter(const Packet& packet) {
    // Oversized frames are dropped before taking a sequence number, so they leave no gap in the
    // numbering.
    if (packet.size() > maxPacketSize_) {
        return {};
    }
    // Dropping the oldest before pushing keeps at most redundantCount + 1 entries.
    if (history_.size() == std::size_t{redundantCount_} + 1) {
        history_.pop_front();
    }
    history_.push_back({nextSequence_++, packet.data});

    kit::MemoryWriter body;
    for (const auto& entry : history_) {
        // A packet without data is written as a zero-length entry.
        const std::size_t size = entry.data ? entry.data->size() : 0;
        body.writeVarUInt(entry.sequence);
        body.writeVarUInt(size);
        body.writeBytes(entry.data ? entry.data->data() : nullptr, size);
    }
    Packet output;
    output.sender = packet.sender;
    output.data = Packet::makeData(body.data(), body.length());
    return {output};
}

} // namespace kit::streamer
