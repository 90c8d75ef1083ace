#pragma once

#include "kit/Clock.h"

#include <cstddef>
#include <cstdint>
#include <limits>
#include <span>
#include <string>

namespace kit {

// Reads the engine's byte serialisation (see MemoryWriter) from a buffer it does not own. A read that would
// pass the end of the data fails, consumes nothing and leaves the reader failed; every later read fails too,
// so a caller may read a whole packet and test failed() once. Nothing is ever allocated from a count in the
// data beyond the bytes that are really there.
class MemoryReader {
public:
    static constexpr std::size_t kNoLimit = std::numeric_limits<std::size_t>::max();

    MemoryReader(const void* data, std::size_t size);
    explicit MemoryReader(std::span<const std::uint8_t> bytes) : MemoryReader(bytes.data(), bytes.size()) {}

    bool readU8(std::uint8_t& value);
    bool readU32(std::uint32_t& value);
    bool readU64(std::uint64_t& value);
    // Any number of bytes is accepted up to the first one without bit 7; groups beyond 64 bits are dropped.
    bool readVarUInt(std::uint64_t& value);
    // Fails when the byte count exceeds limit or the bytes run past the end.
    bool readString(std::string& text, std::size_t limit = kNoLimit);
    bool readTime(Time& micros);
    bool readBytes(void* out, std::size_t size);
    bool skip(std::size_t size);
    // Everything not read yet (possibly nothing); the reader is at the end afterwards.
    std::span<const std::uint8_t> readRest();

    bool failed() const { return failed_; }
    std::size_t position() const { return position_; }
    std::size_t remaining() const { return size_ - position_; }
    bool atEnd() const { return position_ == size_; }

private:
    // The next size bytes, consumed; null (and the reader failed) when fewer remain.
    const std::uint8_t* take(std::size_t size);

    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t position_ = 0;
    bool failed_ = false;
};

} // namespace kit
