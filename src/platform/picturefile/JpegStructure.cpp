#include "platform/picturefile/JpegStructure.h"

#include <algorithm>
#include <array>

namespace platform {

namespace {

constexpr unsigned kStartOfImage = 0xD8;
constexpr unsigned kEndOfImage = 0xD9;
constexpr unsigned kStartOfScan = 0xDA;
constexpr int kBlockSide = 8;

bool isRestart(unsigned marker) {
    return marker >= 0xD0 && marker <= 0xD7;
}

// The frames the decoder reads: baseline, extended and progressive, Huffman or arithmetic coded. The other
// start-of-frame markers (lossless, hierarchical) it refuses.
bool isReadFrame(unsigned marker) {
    return marker == 0xC0 || marker == 0xC1 || marker == 0xC2 || marker == 0xC9 || marker == 0xCA;
}
bool isProgressiveFrame(unsigned marker) {
    return marker == 0xC2 || marker == 0xCA;
}

// Segments the decoder reads or skips by their length: Huffman and arithmetic tables, quantisation tables,
// the number of lines, the restart interval, application data and comments. Any other marker it refuses.
bool isSkippedSegment(unsigned marker) {
    return marker == 0xC4 || marker == 0xCC || marker == 0xDB || marker == 0xDC || marker == 0xDD ||
           (marker >= 0xE0 && marker <= 0xEF) || marker == 0xFE;
}

struct Component {
    unsigned id = 0;
    int horizontal = 0;
    int vertical = 0;
    std::int64_t blocks = 0;
};

std::int64_t roundedUp(std::int64_t value, std::int64_t step) {
    return (value + step - 1) / step * step;
}

// The coefficient blocks of each component, padded to whole sampling units as the decoder allocates them.
void countBlocks(const JpegStructure& frame, std::array<Component, 4>& components) {
    int widest = 1;
    int tallest = 1;
    for (int at = 0; at < frame.components; ++at) {
        widest = std::max(widest, components[std::size_t(at)].horizontal);
        tallest = std::max(tallest, components[std::size_t(at)].vertical);
    }
    for (int at = 0; at < frame.components; ++at) {
        Component& component = components[std::size_t(at)];
        const std::int64_t across =
            roundedUp(std::int64_t(frame.width) * component.horizontal, std::int64_t(widest) * kBlockSide) /
            (std::int64_t(widest) * kBlockSide);
        const std::int64_t down =
            roundedUp(std::int64_t(frame.height) * component.vertical, std::int64_t(tallest) * kBlockSide) /
            (std::int64_t(tallest) * kBlockSide);
        component.blocks = roundedUp(across, component.horizontal) * roundedUp(down, component.vertical);
    }
}

} // namespace

std::optional<JpegStructure> readJpegStructure(std::string_view jpeg) {
    const auto byte = [&jpeg](std::size_t at) { return static_cast<unsigned char>(jpeg[at]); };
    if (jpeg.size() < 2 || byte(0) != 0xFF || byte(1) != kStartOfImage)
        return std::nullopt;
    JpegStructure structure;
    std::array<Component, 4> components{};
    bool progressive = false;
    int firstScanComponents = 0;
    bool inScan = false;
    std::size_t at = 2;
    while (true) {
        // The next marker: whatever is not one is passed over, as the decoder passes over entropy-coded data
        // and stray bytes between segments.
        unsigned marker = 0;
        while (at < jpeg.size() && marker == 0) {
            const auto found = jpeg.find('\xFF', at);
            if (found == std::string_view::npos) {
                at = jpeg.size();
                break;
            }
            std::size_t next = found + 1;
            while (next < jpeg.size() && byte(next) == 0xFF)
                ++next;
            if (next >= jpeg.size()) {
                at = jpeg.size();
                break;
            }
            at = next + 1;
            if (byte(next) != 0x00 && !(inScan && isRestart(byte(next))))
                marker = byte(next);
        }
        // Bytes that end without an end of image end the picture there, as the decoder ends it.
        if (marker == 0 || marker == kEndOfImage)
            break;
        inScan = false;
        if (isRestart(marker) || marker == 0x01)
            continue;
        if (at + 2 > jpeg.size())
            return std::nullopt;
        const std::size_t length = std::size_t(byte(at)) << 8 | byte(at + 1);
        if (length < 2 || at + length > jpeg.size())
            return std::nullopt;
        const std::size_t body = at + 2;
        if (isReadFrame(marker)) {
            // Precision, height, width, components, then three bytes for each component.
            if (structure.components != 0 || length < 8)
                return std::nullopt;
            structure.components = byte(body + 5);
            if (byte(body) != 8 || length != 8 + 3 * std::size_t(structure.components) ||
                (structure.components != 1 && structure.components != 3 && structure.components != 4))
                return std::nullopt;
            structure.height = int(byte(body + 1)) << 8 | byte(body + 2);
            structure.width = int(byte(body + 3)) << 8 | byte(body + 4);
            for (int component = 0; component < structure.components; ++component) {
                const std::size_t record = body + 6 + 3 * std::size_t(component);
                const unsigned sampling = byte(record + 1);
                components[std::size_t(component)] = {byte(record), int(sampling >> 4), int(sampling & 0x0F),
                                                      0};
                if (sampling >> 4 < 1 || sampling >> 4 > 4 || (sampling & 0x0F) < 1 || (sampling & 0x0F) > 4)
                    return std::nullopt;
            }
            progressive = isProgressiveFrame(marker);
            countBlocks(structure, components);
        } else if (marker == kStartOfScan) {
            const std::size_t scanComponents = length > 2 ? byte(body) : 0;
            if (structure.components == 0 || scanComponents < 1 || scanComponents > 4 ||
                length != 6 + 2 * scanComponents)
                return std::nullopt;
            if (++structure.scans == 1)
                firstScanComponents = int(scanComponents);
            // Each scan goes over the blocks of the components it names.
            for (std::size_t selector = 0; selector < scanComponents; ++selector) {
                const auto named =
                    std::find_if(components.begin(), components.begin() + structure.components,
                                 [id = byte(body + 1 + 2 * selector)](const Component& component) {
                                     return component.id == id;
                                 });
                if (named == components.begin() + structure.components)
                    return std::nullopt;
                structure.scannedBlocks += named->blocks;
            }
            inScan = true;
        } else if (!isSkippedSegment(marker)) {
            return std::nullopt;
        }
        at += length;
    }
    if (structure.components == 0 || structure.scans == 0)
        return std::nullopt;
    if (progressive || firstScanComponents < structure.components)
        for (int component = 0; component < structure.components; ++component)
            structure.bufferedBlocks += components[std::size_t(component)].blocks;
    return structure;
}

} // namespace platform
