/*
 * Parses the (sequence, length, bytes) entries written by the send filter and delivers each
 * sender's frames once, in increasing order. readEntries splits the body into entries. filter
 * compares each entry with the last sequence delivered for that packet's sender, skips entries
 * already delivered, and stores the newest sequence back in lastSequence_. Two distances separate
 * a restarted sender from late copies.
 */
#include "voice/DatagramErrorCorrectionReceiveFilter.h"

#include "kit/MemoryReader.h"

#include <optional>

namespace kit::streamer {

namespace {

// One frame inside a datagram; bytes points into the packet being filtered and is only valid
// during that call.
struct Entry {
    std::uint64_t sequence;
    const std::uint8_t* bytes;
    std::size_t size;
};

// Entries up to the first one that cannot be read whole; the ones before it still count.
std::vector<Entry> readEntries(const Packet& packet, std::uint32_t maxPacketSize) {
    std::vector<Entry> entries;
    kit::MemoryReader reader(packet.bytes(), packet.size());
    std::uint64_t sequence = 0;
    std::uint64_t length = 0;
    // A zero length, a length over maxPacketSize, or a length past the end stops parsing. With
    // maxPacketSize 2000, an entry claiming 2500 bytes ends the list there.
    while (!reader.atEnd() && reader.readVarUInt(sequence) && reader.readVarUInt(length) && length != 0 &&
           length <= maxPacketSize && length <= reader.remaining()) {
        entries.push_back({sequence, packet.bytes() + reader.position(), static_cast<std::size_t>(length)});
        reader.skip(static_cast<std::size_t>(length));
    }
    return entries;
}

} // namespace

PacketList DatagramErrorCorrectionReceiveFilter::filter(const Packet& packet) {
    const std::vector<Entry> entries = readEntries(packet, maxPacketSize_);
    if (entries.empty()) {
        return {};
    }
    std::optional<std::uint64_t> last;
    if (const auto found = lastSequence_.find(packet.sender); found != lastSequence_.end()) {
        last = found->second;
    }
    // Example: last is 500 and a datagram holds frames 0..3. Since 500 − 3 = 497 ≥ 16, the
    // sender's history is forgotten and frames 0..3 are delivered.
    if (last && entries.front().sequence == 0 && *last > entries.back().sequence &&
        *last - entries.back().sequence >= kLateStartDistance) {
        last.reset();
    }
    PacketList delivered;
    for (const auto& entry : entries) {
        // Example with last 500: entry 10 gives 490 > 100, so it counts as a restart and is
        // delivered. Entry 450 gives 50 ≤ 100, so it is a late duplicate and is skipped.
        const bool restarted = last && *last > entry.sequence && *last - entry.sequence > kRestartDistance;
        if (last && entry.sequence <= *last && !restarted) {
            continue;
        }
        // Updating last inside the loop makes later entries of the same datagram compare against
        // the frame just delivered.
        last = entry.sequence;
        Packet frame;
        frame.sender = packet.sender;
        frame.data = Packet::makeData(entry.bytes, entry.size);
        delivered.push_back(std::move(frame));
    }
    // When every entry was skipped, last still holds the stored value, so writing it back changes
    // nothing.
    if (last) {
        lastSequence_[packet.sender] = *last;
    }
    return delivered;
}

} // namespace kit::streamer
