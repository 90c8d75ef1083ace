#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace kit {

// Fills the bytes from the crypto library's secure random source. Throws std::runtime_error when that source
// fails: a key or IV must never silently come out predictable.
void randomBytes(std::span<std::uint8_t> out);
std::uint64_t randomU64();

} // namespace kit
