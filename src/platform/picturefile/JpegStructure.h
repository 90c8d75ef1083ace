#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace platform {

// What a JPEG holds, read from its markers without decoding any of it, the way the decoder (libjpeg) reads
// them: from the start of image to the end of image (or of the bytes), skipping what lies between segments up
// to the next marker (an FF, any number of FF fill bytes, then a byte that is not 00), and after each scan
// header the entropy-coded data up to the next marker that is not a restart marker. So a segment hidden
// behind FF 00 and a would-be length is seen where the decoder sees it, not skipped.
struct JpegStructure {
    int width = 0;
    int height = 0; // 0: given only after the first scan, which the decoder does not read
    int components = 0;
    int scans = 0;
    // The coefficient blocks the decoder holds at once for a picture it cannot decode scan by scan
    // (progressive, or a first scan of fewer components than the frame's); 0 for one decoded as it is read.
    std::int64_t bufferedBlocks = 0;
    // The blocks the scans go over, each scan those of the components it names: what decoding costs.
    std::int64_t scannedBlocks = 0;
};

// Nothing when the decoder could not read the bytes as one JPEG picture: no start of image, a marker or
// segment it refuses (unknown, a second frame or start of image, a length that does not fit), a scan before
// the frame, or no scan at all.
std::optional<JpegStructure> readJpegStructure(std::string_view jpeg);

} // namespace platform
