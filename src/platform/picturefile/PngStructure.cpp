/*
 * Reads a PNG's chunks from the bytes alone and measures what its picture data inflates to.
 * readPngStructure walks the chunks once, checking lengths, types, the header and the single run
 * of IDAT chunks, and records where that run lies. inflatedPictureBytes works out from the header
 * what the rows need. pictureDataInflatesWithin then inflates only the recorded run, so it must be
 * given a structure read from the same bytes.
 */
#include "platform/picturefile/PngStructure.h"

#include <array>
#include <zlib.h>

namespace platform {

namespace {

constexpr std::string_view kSignature("\x89PNG\r\n\x1A\n", 8);
// Longer chunks are refused, and the header's width and height are held to this too, so both fit
// an int.
constexpr std::uint32_t kMaxChunkLength = 0x7FFFFFFF;
// Length and type before a chunk's data, its CRC after.
constexpr std::size_t kChunkHead = 8;
constexpr std::size_t kChunkOverhead = 12;
constexpr std::size_t kHeaderLength = 13;

std::uint32_t bigEndian32(std::string_view bytes, std::size_t at) {
    std::uint32_t value = 0;
    for (std::size_t offset = 0; offset < 4; ++offset)
        value = value << 8 | static_cast<unsigned char>(bytes[at + offset]);
    return value;
}

bool isLetter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// A chunk whose type starts with a capital is critical: the decoder refuses one it does not know.
bool isUnknownCritical(std::string_view type) {
    return type[0] >= 'A' && type[0] <= 'Z' && type != "IHDR" && type != "PLTE" && type != "IDAT" &&
           type != "IEND";
}

// Samples per pixel by PNG colour type: truecolour 3, grey with alpha 2, truecolour with alpha 4,
// and 1 for grey (0) and palette (3).
int channelsOf(int colourType) {
    switch (colourType) {
    case 2:
        return 3;
    case 4:
        return 2;
    case 6:
        return 4;
    default:
        return 1;
    }
}

bool isValidDepth(int colourType, int bitDepth) {
    switch (colourType) {
    case 0:
        return bitDepth == 1 || bitDepth == 2 || bitDepth == 4 || bitDepth == 8 || bitDepth == 16;
    case 3:
        return bitDepth == 1 || bitDepth == 2 || bitDepth == 4 || bitDepth == 8;
    case 2:
    case 4:
    case 6:
        return bitDepth == 8 || bitDepth == 16;
    default:
        return false;
    }
}

bool readHeader(std::string_view data, PngStructure& structure) {
    const std::uint32_t width = bigEndian32(data, 0);
    const std::uint32_t height = bigEndian32(data, 4);
    structure.bitDepth = static_cast<unsigned char>(data[8]);
    structure.colourType = static_cast<unsigned char>(data[9]);
    const auto compression = static_cast<unsigned char>(data[10]);
    const auto filter = static_cast<unsigned char>(data[11]);
    const auto interlace = static_cast<unsigned char>(data[12]);
    // A zero or oversized dimension, a depth the colour type does not allow, or any compression,
    // filter or interlace method but the standard ones makes the picture unreadable.
    if (width == 0 || height == 0 || width > kMaxChunkLength || height > kMaxChunkLength ||
        !isValidDepth(structure.colourType, structure.bitDepth) || compression != 0 || filter != 0 ||
        interlace > 1)
        return false;
    structure.width = int(width);
    structure.height = int(height);
    structure.interlaced = interlace == 1;
    return true;
}

} // namespace

std::optional<PngStructure> readPngStructure(std::string_view png) {
    if (png.substr(0, kSignature.size()) != kSignature)
        return std::nullopt;
    PngStructure structure;
    bool ended = false;
    bool dataEnded = false;
    std::size_t at = kSignature.size();
    // Each chunk needs at least its 12 bytes of length, type and CRC; fewer trailing bytes end the
    // walk, and then the missing IEND refuses the file. Nothing after IEND is read.
    while (!ended && png.size() - at >= kChunkOverhead) {
        const std::uint32_t length = bigEndian32(png, at);
        // This keeps data and next inside the bytes; the CRC itself is not checked here.
        if (length > kMaxChunkLength || length > png.size() - at - kChunkOverhead)
            return std::nullopt;
        const std::string_view type = png.substr(at + 4, 4);
        const std::string_view data = png.substr(at + kChunkHead, length);
        const std::size_t next = at + kChunkOverhead + length;
        for (const char c : type)
            if (!isLetter(c))
                return std::nullopt;
        // The header must be the first chunk and only the first; a later IHDR or an unknown
        // critical chunk is refused.
        if (at == kSignature.size()) {
            if (type != "IHDR" || length != kHeaderLength || !readHeader(data, structure))
                return std::nullopt;
        } else if (type == "IHDR" || isUnknownCritical(type)) {
            return std::nullopt;
        }
        if (type == "IDAT") {
            // The decoder reads one run of picture data.
            if (dataEnded)
                return std::nullopt;
            // A pictureDataTo of 0 means no IDAT yet: every chunk starts after the 8-byte
            // signature, so 0 is never a real end.
            if (structure.pictureDataTo == 0)
                structure.pictureDataFrom = at;
            structure.pictureDataTo = next;
        } else if (structure.pictureDataTo != 0) {
            dataEnded = true;
        }
        ended = type == "IEND";
        at = next;
    }
    if (!ended || structure.pictureDataTo == 0)
        return std::nullopt;
    return structure;
}

std::int64_t inflatedPictureBytes(const PngStructure& png) {
    const std::int64_t bitsPerPixel = std::int64_t(channelsOf(png.colourType)) * png.bitDepth;
    const auto passBytes = [bitsPerPixel](std::int64_t width, std::int64_t height) {
        // A row is one filter byte plus its pixels rounded up to whole bytes: 10 x 3 RGB at 8 bits
        // is 3 x (1 + 30) = 93 bytes. An empty pass has no rows, so it has no filter bytes.
        return width == 0 ? 0 : height * (1 + (width * bitsPerPixel + 7) / 8);
    };
    if (!png.interlaced)
        return passBytes(png.width, png.height);
    // Adam7: each pass's first column and row, and its steps across and down.
    constexpr std::array<std::array<int, 4>, 7> kPasses = {{
        {0, 0, 8, 8},
        {4, 0, 8, 8},
        {0, 4, 4, 8},
        {2, 0, 4, 4},
        {0, 2, 2, 4},
        {1, 0, 2, 2},
        {0, 1, 1, 2},
    }};
    std::int64_t bytes = 0;
    for (const auto& [left, top, across, down] : kPasses) {
        // A pass takes the columns from left in steps of across: in a picture 3 wide, the pass
        // starting at column 4 has none.
        const std::int64_t width = png.width > left ? (png.width - left + across - 1) / across : 0;
        const std::int64_t height = png.height > top ? (png.height - top + down - 1) / down : 0;
        bytes += passBytes(width, height);
    }
    return bytes;
}

bool pictureDataInflatesWithin(std::string_view png, const PngStructure& structure, std::int64_t limit) {
    z_stream stream{};
    // If zlib cannot start, the answer is false, and checkPng refuses the file as too much data.
    if (inflateInit(&stream) != Z_OK)
        return false;
    std::array<unsigned char, 32768> scratch;
    bool within = true;
    bool going = true;
    for (std::size_t at = structure.pictureDataFrom; going && at < structure.pictureDataTo;) {
        const std::uint32_t length = bigEndian32(png, at);
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(png.data() + at + kChunkHead));
        stream.avail_in = length;
        at += kChunkOverhead + length;
        do {
            stream.next_out = scratch.data();
            stream.avail_out = scratch.size();
            const int result = inflate(&stream, Z_NO_FLUSH);
            // total_out counts every byte inflated over all chunks so far, so the limit holds
            // across the whole run.
            if (std::int64_t(stream.total_out) > limit)
                within = false;
            // Out of input: the next chunk goes on.
            if (within && result == Z_BUF_ERROR)
                break;
            // The end of the stream or an error in the data stops inflating; what came out before
            // stays the answer.
            if (!within || result != Z_OK) {
                going = false;
                break;
            }
        } while (stream.avail_in > 0 || stream.avail_out == 0);
    }
    inflateEnd(&stream);
    return within;
}

} // namespace platform
