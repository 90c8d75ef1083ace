#pragma once

#include "kit/Ref.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace kit::streamer {

enum class PacketFormat : std::uint32_t {
    Raw = 0,         // plain bytes
    AudioPcm16 = 10, // signed 16-bit samples, native byte order
    AudioOpus = 11,  // one Opus packet
};

// A packet's payload. It never changes once made, so copies of a packet share it.
using PacketData = kit::Ref<const std::vector<std::uint8_t>>;

// The unit that flows through a graph; cheap to copy.
struct Packet {
    PacketFormat format = PacketFormat::Raw;
    std::uint32_t samplesPerSecond = 0; // audio packets only
    std::uint32_t channelsCount = 0;    // audio packets only
    // The host whose stream the packet belongs to, so that filters with state keep one state per sender.
    std::string sender;
    PacketData data; // may be null: no bytes

    const std::uint8_t* bytes() const { return data ? data->data() : nullptr; }
    std::size_t size() const { return data ? data->size() : 0; }

    static PacketData makeData(std::vector<std::uint8_t> bytes) {
        return std::make_shared<const std::vector<std::uint8_t>>(std::move(bytes));
    }
    static PacketData makeData(const void* bytes, std::size_t size) {
        const auto* first = static_cast<const std::uint8_t*>(bytes);
        return makeData(std::vector<std::uint8_t>(first, first + size));
    }
};

using PacketList = std::vector<Packet>;

} // namespace kit::streamer
