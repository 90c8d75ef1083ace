#pragma once

#include "kit/Clock.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace kit {

// Writes the engine's byte serialisation: little-endian integers, LEB128 variable-length unsigned integers,
// length-prefixed Strings and times. It writes into a caller's buffer of fixed capacity or into a vector of
// its own that grows. A write that does not fit writes nothing and leaves the writer failed; every later
// write fails too, so a caller may write a whole packet and test failed() once.
class MemoryWriter {
public:
    // Packets of the switch and the name service start with an 8-byte header that is filled in last.
    static constexpr std::size_t kHeaderSize = 8;
    enum class Header { None, Reserved };

    // Writes into buffer[0, capacity). With Header::Reserved the first kHeaderSize bytes are zeroed and
    // skipped.
    MemoryWriter(std::uint8_t* buffer, std::size_t capacity, Header header = Header::None);
    // Writes into a vector of its own that grows as needed.
    explicit MemoryWriter(Header header = Header::None);

    MemoryWriter(const MemoryWriter&) = delete;
    MemoryWriter& operator=(const MemoryWriter&) = delete;

    bool writeU8(std::uint8_t value);
    bool writeU32(std::uint32_t value);
    bool writeU64(std::uint64_t value);
    bool writeVarUInt(std::uint64_t value);
    bool writeString(std::string_view text);
    bool writeTime(Time micros);
    bool writeBytes(const void* data, std::size_t size);
    bool writeBytes(std::span<const std::uint8_t> bytes) { return writeBytes(bytes.data(), bytes.size()); }

    bool failed() const { return failed_; }
    // Bytes written so far, counting the reserved header.
    std::size_t length() const { return length_; }
    std::uint8_t* data() { return buffer_; }
    const std::uint8_t* data() const { return buffer_; }
    std::span<const std::uint8_t> bytes() const { return {buffer_, length_}; }

private:
    // Room for size more bytes: a pointer to them, or null (and the writer failed) when they do not fit.
    std::uint8_t* claim(std::size_t size);

    std::vector<std::uint8_t> own_;
    bool growing_ = false;
    std::uint8_t* buffer_ = nullptr;
    std::size_t capacity_ = 0;
    std::size_t length_ = 0;
    bool failed_ = false;
};

} // namespace kit
