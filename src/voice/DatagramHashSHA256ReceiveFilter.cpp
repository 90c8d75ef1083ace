/*
 * Checks and strips the 32-byte SHA-256 tag that the send filter puts in front of each datagram. A
 * packet no longer than the tag, or whose tag differs from the digest of the remaining bytes,
 * gives nothing.
 */
#include "voice/DatagramHashSHA256ReceiveFilter.h"

#include "kit/Sha256.h"
#include "voice/DatagramHashSHA256SendFilter.h"

#include <algorithm>

namespace kit::streamer {

PacketList DatagramHashSHA256ReceiveFilter::filter(const Packet& packet) {
    constexpr std::size_t tagBytes = DatagramHashSHA256SendFilter::kTagBytes;
    static_assert(tagBytes == std::tuple_size_v<kit::Sha256Digest>);
    // A packet of exactly 32 bytes would have an empty body and is dropped as well.
    if (packet.size() <= tagBytes) {
        return {};
    }
    const std::uint8_t* body = packet.bytes() + tagBytes;
    const std::size_t bodySize = packet.size() - tagBytes;
    const kit::Sha256Digest digest = kit::sha256({body, bodySize});
    if (!std::equal(digest.begin(), digest.end(), packet.bytes())) {
        return {};
    }
    // Sender and format are carried over from the input; only the data is replaced by the body.
    Packet output = packet;
    output.data = Packet::makeData(body, bodySize);
    return {output};
}

} // namespace kit::streamer
