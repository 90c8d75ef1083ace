/*
 * Decodes little-endian integers, LEB128 variable-length integers, length-prefixed strings and
 * times from a borrowed buffer. Every consuming read except readVarUInt funnels through take,
 * which checks the bounds and sets a sticky failed flag. readVarUInt scans the bytes itself but
 * fails the same way. After a failure no call moves the position further.
 */
#include "kit/MemoryReader.h"

#include <cstring>

namespace kit {

namespace {

template <class Unsigned> bool readLittleEndian(MemoryReader& reader, Unsigned& value) {
    std::uint8_t bytes[sizeof(Unsigned)];
    if (!reader.readBytes(bytes, sizeof bytes)) {
        return false;
    }
    value = 0;
    for (std::size_t i = 0; i < sizeof bytes; ++i) {
        // Byte i is shifted by 8·i, so the bytes 01 02 03 04 give 0x04030201.
        value |= static_cast<Unsigned>(bytes[i]) << (8 * i);
    }
    return true;
}

// Stands in for a null buffer, so that take() can signal failure by null alone.
constexpr std::uint8_t kNoData = 0;

} // namespace

MemoryReader::MemoryReader(const void* data, std::size_t size)
    : data_(data ? static_cast<const std::uint8_t*>(data) : &kNoData), size_(data ? size : 0) {}

const std::uint8_t* MemoryReader::take(std::size_t size) {
    // Comparing with remaining() instead of position_ + size cannot overflow. Once the reader has
    // failed, even take(0) fails.
    if (failed_ || size > remaining()) {
        failed_ = true;
        return nullptr;
    }
    const std::uint8_t* at = data_ + position_;
    position_ += size;
    return at;
}

bool MemoryReader::readU8(std::uint8_t& value) {
    return readBytes(&value, 1);
}

bool MemoryReader::readU32(std::uint32_t& value) {
    return readLittleEndian(*this, value);
}

bool MemoryReader::readU64(std::uint64_t& value) {
    return readLittleEndian(*this, value);
}

bool MemoryReader::readVarUInt(std::uint64_t& value) {
    if (failed_) {
        return false;
    }
    std::uint64_t result = 0;
    unsigned shift = 0;
    // The bytes 0xAC 0x02 give 0x2C | 2 << 7 = 300.
    for (std::size_t at = position_; at < size_; ++at) {
        const std::uint8_t byte = data_[at];
        // The guard keeps the shift below 64, where shifting a 64-bit value is undefined. Later
        // bytes are still scanned for the terminating one.
        if (shift < 64) {
            // At shift 63 only the lowest bit of the group still fits; the rest falls off the top.
            result |= std::uint64_t{byte & 0x7Fu} << shift;
            shift += 7;
        }
        if (!(byte & 0x80)) {
            position_ = at + 1;
            value = result;
            return true;
        }
    }
    // Running out before a byte without bit 7 leaves the position unchanged.
    failed_ = true;
    return false;
}

bool MemoryReader::readString(std::string& text, std::size_t limit) {
    const std::size_t start = position_;
    std::uint64_t count = 0;
    if (!readVarUInt(count)) {
        return false;
    }
    // This check comes before take, so a huge count fails without allocating. The position goes
    // back before the length prefix, so the failed read consumes nothing.
    if (count > limit || count > remaining()) {
        position_ = start;
        failed_ = true;
        return false;
    }
    const std::uint8_t* bytes = take(static_cast<std::size_t>(count));
    text.assign(reinterpret_cast<const char*>(bytes), reinterpret_cast<const char*>(bytes) + count);
    return true;
}

bool MemoryReader::readTime(Time& micros) {
    std::uint64_t raw = 0;
    if (!readU64(raw)) {
        return false;
    }
    micros = static_cast<Time>(raw);
    return true;
}

bool MemoryReader::readBytes(void* out, std::size_t size) {
    const std::uint8_t* bytes = take(size);
    if (!bytes) {
        return false;
    }
    if (size) {
        std::memcpy(out, bytes, size);
    }
    return true;
}

bool MemoryReader::skip(std::size_t size) {
    return take(size) != nullptr;
}

std::span<const std::uint8_t> MemoryReader::readRest() {
    if (failed_) {
        return {};
    }
    std::span<const std::uint8_t> rest{data_ + position_, remaining()};
    position_ = size_;
    return rest;
}

} // namespace kit
