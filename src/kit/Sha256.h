#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>

namespace kit {

using Sha256Digest = std::array<std::uint8_t, 32>;

Sha256Digest sha256(std::span<const std::uint8_t> data);
inline Sha256Digest sha256(std::string_view text) {
    return sha256({reinterpret_cast<const std::uint8_t*>(text.data()), text.size()});
}

// The 32-bit check of switch and name-service packets: byte j of the result is the XOR of digest bytes j, j +
// 4,
// ..., j + 28. Returned as the little-endian value of those four bytes, so writing it with
// MemoryWriter::writeU32 stores them in order.
std::uint32_t sha256Fold(std::span<const std::uint8_t> data);

} // namespace kit
