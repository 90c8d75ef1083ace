#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace platform {

// What a PNG holds, read from its chunks without inflating any of them: the header (IHDR, which must come
// first), the picture data (the one run of IDAT chunks) and the end (IEND), each chunk within the bytes.
struct PngStructure {
    int width = 0;
    int height = 0;
    int bitDepth = 0;
    int colourType = 0;
    bool interlaced = false;
    // Where the run of IDAT chunks lies in the bytes read.
    std::size_t pictureDataFrom = 0;
    std::size_t pictureDataTo = 0;
};

// Nothing when the decoder could not read the bytes as one PNG picture.
std::optional<PngStructure> readPngStructure(std::string_view png);

// The bytes the picture data of a PNG inflates to: each row of each interlace pass behind its filter byte.
std::int64_t inflatedPictureBytes(const PngStructure& png);

// Whether the picture data of png (read as structure) inflates to at most limit bytes. Inflating stops as
// soon as it is beyond, so answering costs at most limit bytes of inflating, whatever the data would inflate
// to. Data that cannot be inflated counts as far as it goes: the decoder stops there too.
bool pictureDataInflatesWithin(std::string_view png, const PngStructure& structure, std::int64_t limit);

} // namespace platform
