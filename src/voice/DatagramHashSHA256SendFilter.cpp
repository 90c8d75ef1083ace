/*
 * Prefixes each packet's bytes with their SHA-256 digest and keeps the packet's other fields: a
 * 100-byte packet becomes 132 bytes, digest first.
 */
#include "voice/DatagramHashSHA256SendFilter.h"

#include "kit/Sha256.h"

#include <algorithm>

namespace kit::streamer {

PacketList DatagramHashSHA256SendFilter::filter(const Packet& packet) {
    const kit::Sha256Digest digest = kit::sha256({packet.bytes(), packet.size()});
    std::vector<std::uint8_t> tagged(digest.begin(), digest.end());
    tagged.insert(tagged.end(), packet.bytes(), packet.bytes() + packet.size());
    Packet output = packet;
    output.data = Packet::makeData(std::move(tagged));
    return {output};
}

} // namespace kit::streamer
