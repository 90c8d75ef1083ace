/*
 * Checks the byte writer and reader pair: little-endian integers, 7-bit variable-length integers,
 * strings prefixed by such a length, raw bytes and an optional reserved header. A writer on a
 * fixed buffer refuses any item that does not fit whole and stays failed afterwards; a reader
 * likewise refuses a cut item without moving its position and reads nothing more once failed. Each
 * encoding test reads back what it wrote, so writer and reader must keep the same format.
 */
#include "kit/MemoryReader.h"
#include "kit/MemoryWriter.h"

#include <array>
#include <cstdint>
#include <gtest/gtest.h>
#include <limits>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes bytesOf(const kit::MemoryWriter& writer) {
    return {writer.bytes().begin(), writer.bytes().end()};
}

TEST(MemoryWriter, VariableLengthIntegersAndEmptyString) {
    // Seven bits per byte, lowest group first, top bit set on all but the last: 300 is
    // 0b100101100, its low seven bits 0x2C plus 0x80 make 0xAC, and 300 >> 7 = 2 follows; the 64
    // bits of the maximum need ten groups, the last holding one bit.
    const std::vector<std::pair<std::uint64_t, Bytes>> cases = {
        {0, {0x00}},
        {127, {0x7F}},
        {128, {0x80, 0x01}},
        {300, {0xAC, 0x02}},
        {5000, {0x88, 0x27}},
        {std::numeric_limits<std::uint64_t>::max(),
         {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x01}},
    };
    for (const auto& [value, encoding] : cases) {
        SCOPED_TRACE(value);
        kit::MemoryWriter writer;
        ASSERT_TRUE(writer.writeVarUInt(value));
        EXPECT_EQ(bytesOf(writer), encoding);
        kit::MemoryReader reader(encoding);
        // Starts at 1 so that reading 0 shows the value was really stored.
        std::uint64_t read = 1;
        ASSERT_TRUE(reader.readVarUInt(read));
        EXPECT_EQ(read, value);
        EXPECT_TRUE(reader.atEnd());
    }

    kit::MemoryWriter writer;
    // A String is its varint length then its bytes, so the empty one is the single length byte 0.
    ASSERT_TRUE(writer.writeString(""));
    EXPECT_EQ(bytesOf(writer), Bytes{0x00});
}

TEST(MemoryWriter, RoundTripsEveryItemLittleEndian) {
    kit::MemoryWriter writer;
    writer.writeU8(0xAB);
    writer.writeU32(0x11223344);
    writer.writeU64(0x0102030405060708);
    writer.writeString("host");
    writer.writeTime(-2);
    writer.writeBytes(Bytes{9, 8, 7});
    ASSERT_FALSE(writer.failed());
    // Integers go lowest byte first; the String gets its length 0x04 before "host"; time -2 is
    // eight two's-complement bytes; writeBytes adds raw bytes with no length.
    const Bytes expected = {0xAB, 0x44, 0x33, 0x22, 0x11, 0x08, 0x07, 0x06, 0x05, 0x04,
                            0x03, 0x02, 0x01, 0x04, 'h',  'o',  's',  't',  0xFE, 0xFF,
                            0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 9,    8,    7};
    EXPECT_EQ(bytesOf(writer), expected);

    kit::MemoryReader reader(writer.bytes());
    std::uint8_t u8 = 0;
    std::uint32_t u32 = 0;
    std::uint64_t u64 = 0;
    std::string text;
    kit::Time time = 0;
    EXPECT_TRUE(reader.readU8(u8) && reader.readU32(u32) && reader.readU64(u64) &&
                reader.readString(text, 4) && reader.readTime(time));
    EXPECT_EQ(u8, 0xAB);
    EXPECT_EQ(u32, 0x11223344u);
    EXPECT_EQ(u64, 0x0102030405060708u);
    EXPECT_EQ(text, "host");
    EXPECT_EQ(time, -2);
    EXPECT_EQ(reader.remaining(), 3u);
    const auto rest = reader.readRest();
    EXPECT_EQ(Bytes(rest.begin(), rest.end()), (Bytes{9, 8, 7}));
    EXPECT_TRUE(reader.atEnd());
    // At the end readRest gives an empty view and does not fail the reader.
    EXPECT_TRUE(reader.readRest().empty());
    EXPECT_FALSE(reader.failed());

    // Empty items on empty buffers are fine, not failures.
    kit::MemoryWriter fresh;
    EXPECT_TRUE(fresh.writeBytes(nullptr, 0));
    kit::MemoryReader nothing(nullptr, 0);
    EXPECT_TRUE(nothing.readBytes(nullptr, 0));
    EXPECT_FALSE(nothing.failed());
}

TEST(MemoryWriter, ReservedHeaderIsCountedInTheLength) {
    std::array<std::uint8_t, 16> buffer;
    buffer.fill(0xEE);
    // A reserved header puts the write position after kHeaderSize bytes, which count in length();
    // the 9 after one byte and the byte at index 8 show the header is 8 bytes, and index 0 shows
    // it was zeroed.
    kit::MemoryWriter writer(buffer.data(), buffer.size(), kit::MemoryWriter::Header::Reserved);
    EXPECT_EQ(writer.length(), kit::MemoryWriter::kHeaderSize);
    writer.writeU8(0x42);
    EXPECT_EQ(writer.length(), 9u);
    EXPECT_EQ(buffer[8], 0x42);
    EXPECT_EQ(buffer[0], 0x00);

    kit::MemoryWriter growing(kit::MemoryWriter::Header::Reserved);
    growing.writeString("x");
    // A growing writer keeps the zeroed header at the front of its bytes too.
    EXPECT_EQ(bytesOf(growing), (Bytes{0, 0, 0, 0, 0, 0, 0, 0, 0x01, 'x'}));
}

TEST(MemoryWriter, RefusesWhatDoesNotFitAndStaysFailed) {
    std::array<std::uint8_t, 6> buffer;
    buffer.fill(0xEE);
    // The writer gets 5 of the 6 bytes, so buffer[4] is the last byte it may use and shows whether
    // a refused write touched it.
    kit::MemoryWriter writer(buffer.data(), 5);
    EXPECT_TRUE(writer.writeU32(0x01020304));
    // With 4 bytes used, 4 more would need 8 of 5, so the whole value is refused.
    EXPECT_FALSE(writer.writeU32(0x05060708));
    EXPECT_TRUE(writer.failed());
    EXPECT_EQ(writer.length(), 4u);
    EXPECT_EQ(buffer[4], 0xEE) << "a refused write must not write its head";
    EXPECT_FALSE(writer.writeU8(1)) << "a failed writer takes nothing more, not even what would fit";
    EXPECT_EQ(buffer[4], 0xEE);

    kit::MemoryWriter stringWriter(buffer.data(), 3);
    // Three characters need a length byte too: 4 bytes of 3.
    EXPECT_FALSE(stringWriter.writeString("abc"));
    EXPECT_EQ(stringWriter.length(), 0u) << "the length of a refused String stays out too";

    // Capacity 7 cannot hold the 8-byte header, so the writer starts out failed and writes no
    // header bytes.
    kit::MemoryWriter tooSmallForHeader(buffer.data(), 7, kit::MemoryWriter::Header::Reserved);
    EXPECT_TRUE(tooSmallForHeader.failed());
    EXPECT_EQ(buffer[5], 0xEE);
}

TEST(MemoryReader, TruncatedItemsFailWithoutConsuming) {
    struct Case {
        const char* item;
        Bytes data;
        bool (*read)(kit::MemoryReader&);
    };
    // Each case is one item cut short; after the failure the reader must stay at position 0 and
    // refuse any later read, even of a byte that is there.
    const std::vector<Case> cases = {
        {"u8 of nothing",
         {},
         [](kit::MemoryReader& r) {
             std::uint8_t v;
             return r.readU8(v);
         }},
        {"u32 of 3 bytes",
         {1, 2, 3},
         [](kit::MemoryReader& r) {
             std::uint32_t v;
             return r.readU32(v);
         }},
        {"u64 of 7 bytes",
         {1, 2, 3, 4, 5, 6, 7},
         [](kit::MemoryReader& r) {
             std::uint64_t v;
             return r.readU64(v);
         }},
        {"time of 7 bytes",
         {1, 2, 3, 4, 5, 6, 7},
         [](kit::MemoryReader& r) {
             kit::Time v;
             return r.readTime(v);
         }},
        {"varint of nothing",
         {},
         [](kit::MemoryReader& r) {
             std::uint64_t v;
             return r.readVarUInt(v);
         }},
        {"varint ending on bit 7",
         {0x80, 0x80},
         [](kit::MemoryReader& r) {
             std::uint64_t v;
             return r.readVarUInt(v);
         }},
        {"String missing a byte",
         {0x03, 'a', 'b'},
         [](kit::MemoryReader& r) {
             std::string v;
             return r.readString(v);
         }},
        {"String with a cut length",
         {0x80},
         [](kit::MemoryReader& r) {
             std::string v;
             return r.readString(v);
         }},
        {"String claiming 2^63 - 1 bytes",
         {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 'a'},
         [](kit::MemoryReader& r) {
             std::string v;
             return r.readString(v);
         }},
        {"16 bytes of 15", Bytes(15, 0),
         [](kit::MemoryReader& r) {
             std::uint8_t v[16];
             return r.readBytes(v, 16);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        kit::MemoryReader reader(c.data);
        EXPECT_FALSE(c.read(reader));
        EXPECT_TRUE(reader.failed());
        // Position 0 shows that bytes taken for a length prefix are given back too.
        EXPECT_EQ(reader.position(), 0u);
        std::uint8_t next = 0;
        EXPECT_FALSE(reader.readU8(next)) << "a failed reader reads nothing more";
    }
}

TEST(MemoryReader, StringLimitRefusesLongerCounts) {
    const Bytes data = {0x02, 'a', 'b'};
    std::string text;
    kit::MemoryReader withinLimit(data);
    EXPECT_TRUE(withinLimit.readString(text, 2));
    EXPECT_EQ(text, "ab");

    kit::MemoryReader overLimit(data);
    EXPECT_FALSE(overLimit.readString(text, 1));
    EXPECT_TRUE(overLimit.failed());

    const std::string name65(65, 'n');
    kit::MemoryWriter writer;
    writer.writeString(name65);
    kit::MemoryReader hostName(writer.bytes());
    // A 65-byte name is refused by a limit of 64.
    EXPECT_FALSE(hostName.readString(text, 64));
}

TEST(MemoryReader, VariableLengthIntegerWithMoreThanTenGroups) {
    // 1, then eleven empty continuation groups and a final empty group: 13 bytes.
    Bytes padded = {0x81};
    padded.insert(padded.end(), 11, 0x80);
    padded.push_back(0x00);
    padded.push_back(0x55);
    kit::MemoryReader reader(padded);
    std::uint64_t value = 0;
    ASSERT_TRUE(reader.readVarUInt(value));
    EXPECT_EQ(value, 1u);
    // All 13 bytes of the number are consumed, and the 0x55 after it is left unread.
    EXPECT_EQ(reader.position(), 13u);

    // Fifteen full groups: the bits above 64 are dropped, not shifted into undefined territory.
    Bytes allOnes(15, 0xFF);
    // Sixteen groups carry 112 bits; keeping the first 64 leaves all ones.
    allOnes.push_back(0x7F);
    kit::MemoryReader wide(allOnes);
    ASSERT_TRUE(wide.readVarUInt(value));
    EXPECT_EQ(value, std::numeric_limits<std::uint64_t>::max());
    EXPECT_TRUE(wide.atEnd());
}

} // namespace
