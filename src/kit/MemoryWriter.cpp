/*
 * Encodes integers, LEB128 values, length-prefixed strings and times into either a caller's fixed
 * buffer or an owned, growing vector. Every write that adds bytes goes through claim, which either
 * reserves room at the end or marks the writer failed. Once the writer has failed, claim refuses
 * everything.
 */
#include "kit/MemoryWriter.h"

#include <cstring>

namespace kit {

namespace {

template <class Unsigned> bool writeLittleEndian(MemoryWriter& writer, Unsigned value) {
    std::uint8_t bytes[sizeof(Unsigned)];
    for (std::size_t i = 0; i < sizeof bytes; ++i) {
        // The lowest byte comes first, so 0x01020304 is written as 04 03 02 01.
        bytes[i] = static_cast<std::uint8_t>(value >> (8 * i));
    }
    return writer.writeBytes(bytes, sizeof bytes);
}

} // namespace

MemoryWriter::MemoryWriter(std::uint8_t* buffer, std::size_t capacity, Header header)
    : buffer_(buffer), capacity_(buffer ? capacity : 0) {
    if (header == Header::Reserved) {
        // A buffer smaller than kHeaderSize leaves the writer failed from the start.
        if (std::uint8_t* head = claim(kHeaderSize)) {
            std::memset(head, 0, kHeaderSize);
        }
    }
}

MemoryWriter::MemoryWriter(Header header) : growing_(true) {
    if (header == Header::Reserved) {
        // A growing writer starts unfailed and only resizes, so claim's result is used unchecked.
        std::memset(claim(kHeaderSize), 0, kHeaderSize);
    }
}

std::uint8_t* MemoryWriter::claim(std::size_t size) {
    if (failed_) {
        return nullptr;
    }
    if (growing_) {
        // Resizing may move the vector, so pointers from data() taken before a write can dangle.
        own_.resize(length_ + size);
        buffer_ = own_.data();
        capacity_ = own_.size();
    } else if (size > capacity_ - length_) {
        failed_ = true;
        return nullptr;
    }
    std::uint8_t* at = buffer_ + length_;
    length_ += size;
    return at;
}

bool MemoryWriter::writeU8(std::uint8_t value) {
    return writeBytes(&value, 1);
}

bool MemoryWriter::writeU32(std::uint32_t value) {
    return writeLittleEndian(*this, value);
}

bool MemoryWriter::writeU64(std::uint64_t value) {
    return writeLittleEndian(*this, value);
}

bool MemoryWriter::writeVarUInt(std::uint64_t value) {
    std::uint8_t bytes[10];
    std::size_t count = 0;
    // Each byte carries seven bits, and bit 7 marks that more follow: 300 becomes 0xAC 0x02. A
    // 64-bit value needs at most 10 bytes.
    do {
        std::uint8_t group = value & 0x7F;
        value >>= 7;
        bytes[count++] = value ? (group | 0x80) : group;
    } while (value);
    return writeBytes(bytes, count);
}

bool MemoryWriter::writeString(std::string_view text) {
    // Length and bytes go in together or not at all.
    if (failed_) {
        return false;
    }
    const std::size_t start = length_;
    if (writeVarUInt(text.size()) && writeBytes(text.data(), text.size())) {
        return true;
    }
    // A length prefix that fit without its bytes is rolled back, and the writer stays failed.
    length_ = start;
    return false;
}

bool MemoryWriter::writeTime(Time micros) {
    return writeU64(static_cast<std::uint64_t>(micros));
}

bool MemoryWriter::writeBytes(const void* data, std::size_t size) {
    if (size == 0) {
        return !failed_;
    }
    std::uint8_t* at = claim(size);
    if (!at) {
        return false;
    }
    std::memcpy(at, data, size);
    return true;
}

} // namespace kit
