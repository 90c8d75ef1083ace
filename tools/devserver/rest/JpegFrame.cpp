#include "rest/JpegFrame.h"

namespace devserver {

namespace {

// Start-of-frame markers: C0 to CF but for C4 (Huffman tables), C8 (reserved) and CC (arithmetic coding).
bool isFrameHeader(unsigned marker) {
    return marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
}

} // namespace

std::optional<JpegFrame> jpegFrame(std::string_view jpeg) {
    const auto byte = [&jpeg](std::size_t at) { return static_cast<unsigned char>(jpeg[at]); };
    if (jpeg.size() < 2 || byte(0) != 0xFF || byte(1) != 0xD8)
        return std::nullopt;
    std::size_t at = 2;
    while (at + 1 < jpeg.size()) {
        if (byte(at) != 0xFF)
            return std::nullopt;
        const unsigned marker = byte(at + 1);
        if (marker == 0xFF) { // a fill byte before the marker
            ++at;
            continue;
        }
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) { // markers without a segment
            at += 2;
            continue;
        }
        if (marker == 0xD9 || marker == 0xDA || at + 3 >= jpeg.size())
            return std::nullopt;
        const std::size_t length = std::size_t(byte(at + 2)) << 8 | byte(at + 3);
        if (isFrameHeader(marker)) {
            // Length, precision, height, width.
            if (length < 7 || at + 8 >= jpeg.size())
                return std::nullopt;
            return JpegFrame{int(byte(at + 7)) << 8 | byte(at + 8), int(byte(at + 5)) << 8 | byte(at + 6)};
        }
        if (length < 2)
            return std::nullopt;
        at += 2 + length;
    }
    return std::nullopt;
}

} // namespace devserver
